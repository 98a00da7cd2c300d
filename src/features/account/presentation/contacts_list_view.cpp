/*
 * A contact list whose rows are painted by a delegate, with one strip of real buttons that moves
 * from row to row. The model keeps the cards beside their one-line texts; the delegate draws these
 * and, on rows without the strip, icons at the places where the buttons would be. Pointer, focus,
 * current row, scrolling, resizing and model resets all lead to placeActions, which moves or hides
 * the strip and records its row. While one of its buttons has the focus, the strip stays with its
 * row whatever the pointer does. Clicks and keys leave as rowClicked or actionClicked with the
 * contact's id.
 */
#include "features/account/presentation/contacts_list_view.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/row_list_model.h"
#include "core/widgets/sender_avatar.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

// shown_ runs parallel to contacts_, with the same length and order, so data can index both by
// row. Both are filled inside one reset, and the texts are made here once instead of at each
// paint. A card without a subtitle gets an empty one.
void ContactsListModel::setContacts(QList<Contact> contacts)
{
    beginResetModel();
    contacts_ = std::move(contacts);
    shown_.clear();
    shown_.reserve(contacts_.size());
    for (const Contact &c : std::as_const(contacts_))
        shown_.append({c.label().oneLine(), c.subtitle().value_or(kit::OutsideText()).oneLine()});
    endResetModel();
}

int ContactsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : int(contacts_.size());
}

QVariant ContactsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= contacts_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown_.at(index.row()).label;
    case SubtitleRole:
        return shown_.at(index.row()).subtitle;
    case IdRole:
        return contacts_.at(index.row()).id;
    default:
        return {};
    }
}

// Paints the rows from the view's own state (selected id, compact flag, row of the strip). The
// rectangle functions are static because the view uses them as well, to place the real buttons and
// to test clicks; painted icons, buttons and click areas therefore coincide.
class ContactsRowDelegate : public QStyledItemDelegate {
public:
    explicit ContactsRowDelegate(ContactsListView *view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(200, view_->compact_ ? 48 : 60);
    }

    static QRect stripRect(const QRect &row)
    {
        const QSize size = ContactRowActions::stripSize();
        // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 399 the 92 px
        // strip covers 296 to 387, which leaves 12 px free at the right.
        return QRect(row.right() - 12 - size.width() + 1, row.center().y() - size.height() / 2, size.width(),
                     size.height());
    }
    static QRect actionRect(const QRect &row, ContactRowAction action)
    {
        return ContactRowActions::buttonRect(action).translated(stripRect(row).topLeft());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeRoles roles = ThemeRoles::of(view_->palette());
        const QRect r = option.rect;
        const QString id = index.data(ContactsListModel::IdRole).toString();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // An unset selectedId_ equals no id, so nothing is highlighted then. The highlight goes by
        // id and not by row, so it stays with its contact when a reload changes the order.
        if (view_->selectedId_ == id) {
            QColor bg = roles.primaryContainer.isValid() ? roles.primaryContainer : roles.primary;
            bg.setAlphaF(0.5);
            p->fillRect(r, bg);
        } else if (option.state & QStyle::State_MouseOver) {
            QColor hover = roles.onSurface;
            hover.setAlphaF(0.04);
            p->fillRect(r, hover);
        }
        const QString label = index.data(Qt::DisplayRole).toString();
        const int avatar = 32;
        const QRect circle(r.left() + 16, r.center().y() - avatar / 2, avatar, avatar);
        // The colour depends on the label alone and ignores case, so "AB" and "ab" get the same
        // one. The remainder picks one of the entries 0 to 5.
        QColor color(SenderAvatar::kPalette[qHash(label.toLower()) % 6]);
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(circle);
        QFont initialsFont = option.font;
        initialsFont.setPixelSize(13);
        initialsFont.setWeight(QFont::DemiBold);
        p->setFont(initialsFont);
        p->setPen(Qt::white);
        p->drawText(circle, Qt::AlignCenter, label.trimmed().left(1).toUpper());

        const int textLeft = circle.right() + 16;
        // The room for the icons is kept free on the row with the real buttons too, so the text
        // does not shift as the strip comes and goes. In a row 400 px wide the text runs from 63
        // to 288.
        const int textRight = actionRect(r, ContactRowAction::write).left() - 8;
        const QString subtitle = index.data(ContactsListModel::SubtitleRole).toString();
        QFont titleFont = option.font;
        titleFont.setPixelSize(14);
        QFont subFont = option.font;
        subFont.setPixelSize(12);
        const QFontMetrics tm(titleFont), sm(subFont);
        // Title and subtitle are centred as one block with 2 px between them; without a subtitle
        // the title is centred alone.
        const int block = tm.height() + (subtitle.isEmpty() ? 0 : sm.height() + 2);
        int y = r.center().y() - block / 2;
        p->setFont(titleFont);
        p->setPen(roles.onSurface);
        p->drawText(QRect(textLeft, y, textRight - textLeft, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    kit::elidedRowText(tm, label, textRight - textLeft));
        if (!subtitle.isEmpty()) {
            y += tm.height() + 2;
            p->setFont(subFont);
            p->setPen(roles.onSurfaceVariant);
            p->drawText(QRect(textLeft, y, textRight - textLeft, sm.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        kit::elidedRowText(sm, subtitle, textRight - textLeft));
        }
        // The row that has the real buttons shows those instead.
        if (view_->actionsRow() != index.row()) {
            for (ContactRowAction action :
                 {ContactRowAction::write, ContactRowAction::search, ContactRowAction::remove}) {
                const QRect a = actionRect(r, action);
                // (28 - 18) / 2 = 5 px on each side, which puts the 18 px icon in the middle of
                // its 28 px button area.
                const int inset = (ContactRowActions::kButton - ContactRowActions::kIcon) / 2;
                kit::Icons::icon(ContactRowActions::iconOf(action), roles.onSurfaceVariant,
                                 ContactRowActions::kIcon)
                    .paint(p, a.adjusted(inset, inset, -inset, -inset));
            }
        }
        p->setPen(roles.outlineVariant.isValid() ? roles.outlineVariant : roles.outline);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

private:
    ContactsListView *view_;
};

ContactsListView::ContactsListView(QWidget *parent)
    : QListView(parent), model_(new ContactsListModel(this)), actions_(new ContactRowActions(viewport()))
{
    actions_->hide();
    connect(actions_, &ContactRowActions::triggered, this, &ContactsListView::actionClicked);
    // A new list (a reload after a change) may have moved or removed the row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Hidden directly and not through placeActions(-1), which would leave the strip standing
        // while one of its buttons has the focus.
        actions_->setRowId(QString());
        actions_->hide();
        actionsRow_ = -1;
        // This slot is connected before setModel and so runs ahead of the view's own reset. The
        // queued call looks for the row again once the view has taken in the new list.
        QMetaObject::invokeMethod(this, &ContactsListView::followPointerOrFocus, Qt::QueuedConnection);
    });
    setObjectName(QStringLiteral("contactsList"));
    setModel(model_);
    setItemDelegate(new ContactsRowDelegate(this));
    setUniformItemSizes(true);
    // Without tracking, moves are reported only while a mouse button is held, and the strip could
    // not follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // Qt's selection stays unused: the highlight comes from selectedId_, and the current index
    // serves only as the keyboard's position.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ContactsListView::setSelectedId(const std::optional<QString> &id)
{
    selectedId_ = id;
    viewport()->update();
}

void ContactsListView::setCompact(bool compact)
{
    compact_ = compact;
    // The row height depends on compact_ (48 or 60 px), and with uniform sizes the view keeps one
    // measured size until it lays the items out again.
    doItemsLayout();
}

int ContactsListView::rowOf(const QString &id) const
{
    const QList<Contact> &list = model_->contacts();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}

QRect ContactsListView::actionRect(int row, ContactRowAction action) const
{
    return ContactsRowDelegate::actionRect(rowRect(row), action);
}

int ContactsListView::actionsRow() const
{
    return actionsRow_;
}

// A row out of range, such as -1, hides the strip, unless one of its buttons has the focus: hiding
// it then would take the keyboard away from the user. The viewport is repainted in either case,
// because the row the strip leaves must get its painted icons back and the new row must drop them.
void ContactsListView::placeActions(int row)
{
    if (row < 0 || row >= model_->rowCount()) {
        if (!actions_->hasFocusInside()) {
            actions_->setRowId(QString());
            actions_->hide();
            actionsRow_ = -1;
        }
        viewport()->update();
        return;
    }
    actionsRow_ = row;
    actions_->setRowId(model_->index(row).data(ContactsListModel::IdRole).toString());
    actions_->move(ContactsRowDelegate::stripRect(rowRect(row)).topLeft());
    actions_->show();
    actions_->raise();
    viewport()->update();
}

void ContactsListView::followPointerOrFocus()
{
    // The keyboard inside the buttons keeps them where they are.
    if (actions_->hasFocusInside()) {
        // Looked up by id, since the strip has to go to where its row is now after a scroll or
        // resize.
        placeActions(rowOf(actions_->rowId()));
        return;
    }
    // Scrolling, resizing and resets bring no mouse event, so the position is asked for. A row
    // under the pointer wins over the current row, which counts only while the list has the focus.
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->underMouse() && viewport()->rect().contains(pointer)) {
        const QModelIndex hovered = indexAt(pointer);
        if (hovered.isValid()) {
            placeActions(hovered.row());
            return;
        }
    }
    placeActions(hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1);
}

void ContactsListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    if (actions_->hasFocusInside())
        return;
    const QModelIndex hovered = indexAt(event->position().toPoint());
    placeActions(hovered.isValid() ? hovered.row() : -1);
}

bool ContactsListView::viewportEvent(QEvent *event)
{
    const bool handled = QListView::viewportEvent(event);
    // The strip is a child of the viewport, so moving onto its buttons is no Leave and does not
    // hide them.
    if (event->type() == QEvent::Leave)
        placeActions(hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1);
    return handled;
}

void ContactsListView::focusRow(int row)
{
    const int count = model_->rowCount();
    if (count == 0 || !isVisible())
        return;
    // The row is clamped, so a caller may pass the row it has just removed: row 4 of a list now 4
    // long becomes row 3.
    setCurrentIndex(model_->index(std::clamp(row, 0, count - 1)));
    setFocus(Qt::OtherFocusReason);
    placeActions(currentIndex().row());
}

void ContactsListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Gives the keyboard a row to start from; Enter, Space and Delete do nothing of their own
    // without a current row.
    if (!currentIndex().isValid() && model_->rowCount() > 0)
        setCurrentIndex(model_->index(0));
    // With the pointer over the list the strip stays where the pointer put it. In an empty list
    // the row is -1 and the strip is hidden.
    if (!viewport()->underMouse())
        placeActions(currentIndex().row());
}

void ContactsListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (hasFocus() && current.isValid())
        placeActions(current.row());
}

void ContactsListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Queued so that the rows are looked up after the scroll is complete.
    QMetaObject::invokeMethod(this, &ContactsListView::followPointerOrFocus, Qt::QueuedConnection);
}

void ContactsListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    QMetaObject::invokeMethod(this, &ContactsListView::followPointerOrFocus, Qt::QueuedConnection);
}

// QWidget hands a Tab pressed in a child up to its parents, so this also runs while one of the
// strip's buttons has the focus. The cases below go by where the focus is now.
bool ContactsListView::focusNextPrevChild(bool next)
{
    // Tab from the list goes through the buttons of its current row, then out of the list.
    QWidget *focus = QApplication::focusWidget();
    const QList<QToolButton *> buttons = {actions_->button(ContactRowAction::write),
                                          actions_->button(ContactRowAction::search),
                                          actions_->button(ContactRowAction::remove)};
    // -1 when the focus is on the list itself or elsewhere: the cast then gives null, or a tool
    // button that is not in the list.
    const int at = buttons.indexOf(qobject_cast<QToolButton *>(focus));
    if (focus == this && next && currentIndex().isValid()) {
        // The strip may be on the row under the pointer; it has to move to the current row before
        // its first button takes the focus.
        placeActions(currentIndex().row());
        buttons.first()->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (at >= 0) {
        if (next && at + 1 < buttons.size()) {
            buttons.at(at + 1)->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (!next && at > 0) {
            buttons.at(at - 1)->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        if (!next) {
            setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Past the last button: the first control after the list in the window's order.
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            // The list's own children are passed over, or Tab would lead back into the strip. The
            // loop ends after one round of the window, and then the base class decides.
            if (isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

void ContactsListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const QString id = index.data(ContactsListModel::IdRole).toString();
    // Serves the painted icons: while a button has the focus the strip stays on its row, and the
    // icons of the other rows are only drawings. A release beside them counts as a click on the
    // row.
    for (ContactRowAction action :
         {ContactRowAction::write, ContactRowAction::search, ContactRowAction::remove}) {
        if (actionRect(index.row(), action).contains(event->position().toPoint())) {
            Q_EMIT actionClicked(id, action);
            return;
        }
    }
    Q_EMIT rowClicked(id);
}

void ContactsListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Handled ahead of the base class, which has uses of its own for some of these keys. Without a
    // current row they go to it unchanged.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && current.isValid()) {
        Q_EMIT rowClicked(current.data(ContactsListModel::IdRole).toString());
        return;
    }
    if (event->key() == Qt::Key_Delete && current.isValid()) {
        Q_EMIT actionClicked(current.data(ContactsListModel::IdRole).toString(), ContactRowAction::remove);
        return;
    }
    QListView::keyPressEvent(event);
}
