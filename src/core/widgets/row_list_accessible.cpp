/*
 * Presents a RowListView to assistive technology as a list of rows, each with its actions as
 * children. The factory makes a RowListAccessible for the view, and the row and action interfaces
 * come from its item(), which caches them by row key and action number. Each interface finds its
 * place anew through row(), so it follows a row that moves and turns invalid when the row goes.
 * Texts and states are read from the view and its model, while presses and focus are passed to the
 * view. After the model's generation changes, the next item() call that finds its row drops the
 * stale entries.
 */
#include "core/widgets/row_list_accessible.h"

#include "core/widgets/row_list_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

class RowListAccessible;

// One row (action -1) or one action of a row. It holds the row's key, not its place: a list
// read again may move the row, and a row no longer listed makes it invalid rather than another
// row's.
class RowItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowItemAccessible(RowListView *view, QString key, int action, int rowHint)
        : view_(view), key_(std::move(key)), action_(action), rowHint_(rowHint)
    {}

    const QString &key() const { return key_; }
    int action() const { return action_; }
    RowListView *view() const { return view_; }

    // The row's place now, or -1 when it is no longer listed.
    int row() const
    {
        // An interface may be held longer than the view lives; view_ is then null.
        if (!view_)
            return -1;
        const RowListModel *model = view_->rowModel();
        // The hint spares a search while the row has not moved. The key is compared because
        // another row may now stand at that place.
        if (rowHint_ >= 0 && rowHint_ < model->rowCount() && model->entry(rowHint_).key == key_)
            return rowHint_;
        rowHint_ = model->rowOf(key_);
        return rowHint_;
    }

    // A row only has to be listed; an action's number must also lie within the row's present
    // actions, so action 2 of a row left with two actions is invalid.
    bool isValid() const override
    {
        const int at = row();
        return at >= 0 && (action_ < 0 || action_ < view_->rowModel()->entry(at).actions.size());
    }
    // Rows and actions have no QObject, which is why item() registers them by hand and the list
    // deletes them.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override
    {
        if (!view_)
            return nullptr;
        // An action answers with its row, a row with the list. For a row no longer listed row() is
        // -1, and item() then gives null.
        if (action_ >= 0)
            return row_list_accessibility::item(view_, row());
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface *child(int index) const override
    {
        // Actions have no children, so the tree ends two levels below the list.
        return action_ < 0 && isValid() ? row_list_accessibility::item(view_, row(), index) : nullptr;
    }
    int childCount() const override
    {
        return action_ < 0 && isValid() ? int(view_->rowModel()->entry(row()).actions.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *item = dynamic_cast<const RowItemAccessible *>(child);
        if (action_ >= 0 || !item || item->view_ != view_ || item->key_ != key_)
            return -1;
        // For a row with this same key action_ is -1, which also says that it is not a child.
        return item->action_;
    }
    QAccessibleInterface *focusChild() const override
    {
        // Only the current row of a view that has the focus can hold a focused action.
        if (action_ >= 0 || !isValid() || !view_->hasFocus() || view_->currentIndex().row() != row())
            return nullptr;
        const int on = view_->keyboardAction(row());
        return on >= 0 ? child(on) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *action = child(i); action && action->rect().contains(x, y))
                return action;
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const RowEntry &entry = view_->rowModel()->entry(row());
        if (action_ >= 0)
            return t == QAccessible::Name ? entry.actions.at(action_).text : QString();
        if (t == QAccessible::Name)
            return entry.title;
        if (t == QAccessible::Description) {
            // Empty parts are left out, so no stray comma is read: a subtitle of Inbox and a
            // trailing 3 give "Inbox, 3", the subtitle alone gives "Inbox".
            QStringList parts;
            for (const QString &part : {entry.subtitle, entry.trailing})
                if (!part.isEmpty())
                    parts << part;
            return parts.join(QStringLiteral(", "));
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const int at = row();
        QRect shown = view_->visualRect(view_->rowModel()->index(at));
        if (action_ >= 0)
            shown = view_->geometryOf(shown, view_->rowModel()->entry(at)).actions.at(action_);
        // The view reckons in viewport coordinates, the accessibility interface in screen ones.
        return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::Role role() const override
    {
        if (action_ < 0)
            return QAccessible::ListItem;
        return isSwitch() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const int at = row();
        const RowEntry &entry = view_->rowModel()->entry(at);
        s.focusable = entry.enabled;
        s.disabled = !entry.enabled;
        const bool current = view_->hasFocus() && view_->currentIndex().row() == at;
        // A row is focused when keyboardAction() gives -1, an action when it gives that action's
        // number, so a row and its action are not focused together.
        s.focused = current && view_->keyboardAction(at) == action_;
        const QRect shown = view_->visualRect(view_->rowModel()->index(at));
        s.offscreen = !view_->isVisible() || !view_->viewport()->rect().intersects(shown);
        s.invisible = !view_->isVisible();
        if (isSwitch()) {
            s.checkable = true;
            s.checked = entry.actions.at(action_).kind == RowAction::Kind::switchOn;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller reaches doAction() through this cast; null says that the other interface
        // types are not offered.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        const RowEntry &entry = view_->rowModel()->entry(row());
        if (!entry.enabled)
            return {};
        QStringList names;
        // An action of an enabled row can be pressed, the row itself only when it activates. A
        // switch offers toggling as well, and doAction() treats both names alike for it.
        if (action_ >= 0 || entry.activates)
            names << pressAction();
        if (isSwitch())
            names << toggleAction();
        names << setFocusAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        // Checked again at the call, since the row may have gone or been disabled after the action
        // names were read.
        if (!isValid() || !view_->rowModel()->entry(row()).enabled)
            return;
        if (name == setFocusAction()) {
            view_->setKeyboardAt(row(), action_);
            return;
        }
        // row() is asked now, so the press lands on the row with this key wherever it has moved.
        if (name == pressAction() || (name == toggleAction() && isSwitch()))
            view_->press(row(), action_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    bool isSwitch() const
    {
        // isValid() comes before at(), which needs an action number within range.
        return action_ >= 0 && isValid() && view_->rowModel()->entry(row()).actions.at(action_).isSwitch();
    }

    QPointer<RowListView> view_;
    QString key_;
    int action_;
    // The last known place, mutable because const queries refresh it through row().
    mutable int rowHint_;
};

// The list itself. It keeps the interfaces of the rows and actions asked for (each lives in
// QAccessible's registry under an id that assistive technology holds on to) and drops those of
// rows no longer listed when it is next asked after the rows changed.
class RowListAccessible : public QAccessibleWidget {
public:
    explicit RowListAccessible(RowListView *view) : QAccessibleWidget(view, QAccessible::List) {}

    ~RowListAccessible() override
    {
        // The registry owns the interfaces, so they are deleted through it by id.
        for (const QAccessible::Id id : std::as_const(items_))
            QAccessible::deleteAccessibleInterface(id);
    }

    RowListView *view() const { return static_cast<RowListView *>(widget()); }

    QAccessibleInterface *item(int row, int action)
    {
        const RowListModel *model = view()->rowModel();
        if (row < 0 || row >= model->rowCount())
            return nullptr;
        const RowEntry &entry = model->entry(row);
        // An action of -1 passes this check and means the row itself.
        if (action >= entry.actions.size())
            return nullptr;
        // Done before the lookup, so the cache matches the model's rows before it answers or
        // grows.
        dropStale();
        const std::pair<QString, int> key{entry.key, action};
        // The same row and action give the same interface again, as its id may already be held
        // outside.
        if (const auto found = items_.constFind(key); found != items_.cend())
            return QAccessible::accessibleInterface(*found);
        auto *made = new RowItemAccessible(view(), entry.key, action, row);
        // Registering hands the new interface to the registry; items_ keeps only its id.
        items_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int childCount() const override { return view()->rowModel()->rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        // The query is const but item() may fill the cache, hence the cast.
        return const_cast<RowListAccessible *>(this)->item(index, -1);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *item = dynamic_cast<const RowItemAccessible *>(child);
        // An action is a child of its row, not of the list, so it has no index here.
        if (!item || item->view() != view() || item->action() >= 0)
            return -1;
        return item->row();
    }
    QAccessibleInterface *focusChild() const override
    {
        const int row = view()->currentIndex().row();
        if (!view()->hasFocus() || row < 0)
            return nullptr;
        QAccessibleInterface *shown = child(row);
        const int action = view()->keyboardAction(row);
        // A focused action is reported in place of its row.
        return action >= 0 && shown ? shown->child(action) : shown;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // indexAt() expects viewport coordinates, so the screen point is mapped first.
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    void dropStale()
    {
        const RowListModel *model = view()->rowModel();
        // An unchanged generation means the rows were already checked, so repeated queries cost no
        // scan.
        if (model->generation() == generation_)
            return;
        generation_ = model->generation();
        if (items_.isEmpty())
            return;
        // Holds the action count of each row key, so a cached item is checked with one lookup
        // rather than a search through the rows.
        QHash<QString, qsizetype> actionsOf;
        actionsOf.reserve(model->rowCount());
        for (const RowEntry &entry : model->rows())
            actionsOf.insert(entry.key, entry.actions.size());
        for (auto it = items_.begin(); it != items_.end();) {
            const auto listed = actionsOf.constFind(it.key().first);
            // A row's own item has number -1 and goes only with its row. An action also goes when
            // the row now has too few: with two actions, number 1 stays and number 2 is dropped.
            if (listed == actionsOf.cend() || it.key().second >= *listed) {
                QAccessible::deleteAccessibleInterface(*it);
                // erase() returns the next position, so only the other branch steps forward.
                it = items_.erase(it);
            } else {
                ++it;
            }
        }
    }

    QHash<std::pair<QString, int>, QAccessible::Id> items_;
    quint64 generation_ = 0;
};

// Qt calls this with the object's class name and then those of its base classes; null leaves the
// object to the next name or to another factory.
QAccessibleInterface *rowListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("RowListView"))
        if (auto *view = qobject_cast<RowListView *>(object))
            return new RowListAccessible(view);
    // The view's viewport would otherwise be given Qt's own list over the same model: a second
    // set of rows, without their actions.
    if (className == QLatin1String("QWidget") && object->isWidgetType()
        && qobject_cast<RowListView *>(object->parent())
        && static_cast<QWidget *>(object) == static_cast<RowListView *>(object->parent())->viewport())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Client);
    return nullptr;
}

} // namespace

void row_list_accessibility::install()
{
    // The initialiser of a static local runs once, so further calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(rowListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface *row_list_accessibility::item(RowListView *view, int row, int action)
{
    // Qt keeps the interface it made for an object and returns it on later queries, so the calls
    // for one view share one cache. The cast gives null when there is no interface or it is of
    // another kind.
    auto *list = dynamic_cast<RowListAccessible *>(QAccessible::queryAccessibleInterface(view));
    return list ? list->item(row, action) : nullptr;
}
