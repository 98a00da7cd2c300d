/*
 * Puts a list view into a QMenu through a QWidgetAction and reports the chosen app through a
 * callback. The model holds the apps; the delegate reads whole MailApp values from it by row,
 * while data() serves the name and the row's key. Model and action are children of the menu, the
 * action takes the list and the list is the delegate's parent, so deleting the menu frees them
 * all.
 */
#include "app/shell/ribbon/apps_list_menu.h"

#include "app/theme/mail_theme.h"
#include "features/apps/presentation/app_pane.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QAbstractListModel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidgetAction>

namespace ribbon {

namespace {

// A flat list fixed at construction: no method changes apps_, so no change signals are needed.
// Code that adds one must emit them.
class AppsModel : public QAbstractListModel {
public:
    // The role under which a row's key is read, the prefix followed by the app's id.
    static constexpr int kKeyRole = Qt::UserRole + 1;

    AppsModel(QList<MailApp> apps, QString keyPrefix, QObject *parent)
        : QAbstractListModel(parent), apps_(std::move(apps)), keyPrefix_(std::move(keyPrefix))
    {}

    // Rows have no children, so a valid parent has to report 0, as Qt expects of a list model.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : apps_.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= apps_.size())
            return {};
        const MailApp &app = apps_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return app.name.oneLine();
        case kKeyRole:
            return keyPrefix_ + app.id;
        default:
            return {};
        }
    }
    // Has no bounds check: the row must come from a valid index of this model.
    const MailApp &app(int row) const { return apps_.at(row); }

private:
    QList<MailApp> apps_;
    QString keyPrefix_;
};

// An icon, the name over a one-line subtitle cut with an ellipsis.
class AppsDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kWidth = 340;

    AppsDelegate(const AppsModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    // The same for each row, which is what setUniformItemSizes() and the list's fixed height below
    // rely on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {kWidth, kRowHeight};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MailTheme &theme = MailTheme::current();
        painter->save();
        // The selected row gets the same tint as the hovered one, so moving with the arrow keys
        // looks like pointing with the mouse.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
            QColor hover = theme.colors().onSurface;
            hover.setAlphaF(0.06);
            painter->fillRect(option.rect, hover);
        }
        const MailApp &app = model_->app(index.row());
        const QRect r = option.rect.adjusted(12, 4, -16, -4);
        const QIcon icon = kit::Icons::icon(AppPane::iconFor(app.iconKey), theme.iconColor(), 20);
        icon.paint(painter, QRect(r.left(), r.center().y() - 10, 20, 20));
        // The text starts 12 + 20 + 12 = 44 px from the row's left edge: margin, icon, gap.
        const int textLeft = r.left() + 20 + 12;
        const int textWidth = std::max(0, r.right() - textLeft);
        QFont title = option.font;
        QFont small = option.font;
        small.setPixelSize(12);
        const QFontMetrics titleMetrics(title);
        const QFontMetrics smallMetrics(small);
        // Both lines are centred as one block. With font heights of 17 and 14 px the block is 31
        // px, and in the 40 px left by the margins it starts (40 - 31) / 2 = 4 px down.
        const int block = titleMetrics.height() + smallMetrics.height();
        const int top = r.top() + (r.height() - block) / 2;
        painter->setFont(title);
        painter->setPen(theme.colors().onSurface);
        painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, app.name.rowText(titleMetrics, textWidth));
        painter->setFont(small);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(QRect(textLeft, top + titleMetrics.height(), textWidth, smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, app.description.rowText(smallMetrics, textWidth));
        painter->restore();
    }

private:
    // Borrowed. It must be the model the view shows, because paint() uses the view's row numbers
    // in it.
    const AppsModel *model_;
};

} // namespace

// The caller gets a menu that is not yet shown, owned by `parent`. With no apps it is an empty
// menu without a list, never null.
QMenu *appsListMenu(QWidget *parent, QList<MailApp> apps, const AppsListMenuKeys &keys,
                    std::function<void(const MailApp &)> open)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(keys.menu);
    if (apps.isEmpty())
        return menu;
    // Taken before `apps` is moved into the model, after which its size could no longer be relied
    // on.
    const int count = int(apps.size());
    auto *model = new AppsModel(std::move(apps), keys.keyPrefix, menu);
    auto *list = new QListView;
    list->setObjectName(keys.list);
    list->setModel(model);
    list->setItemDelegate(new AppsDelegate(model, list));
    list->setUniformItemSizes(true);
    list->setMouseTracking(true);
    list->setAttribute(Qt::WA_Hover);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setCursor(Qt::PointingHandCursor);
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Up to eight rows in sight; a longer catalogue scrolls inside the menu.
    constexpr int kRowsInSight = 8;
    // Room for the scroll bar is added when there are more than eight rows, so the rows keep their
    // full 340 px. Three apps give a height of 144 px, twenty give 8 * 48 = 384 px.
    const int scrollBar = count > kRowsInSight ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    list->setFixedSize(AppsDelegate::kWidth + scrollBar,
                       AppsDelegate::kRowHeight * std::min(count, kRowsInSight));
    // Gives the arrow keys and Enter a row to start from.
    list->setCurrentIndex(model->index(0));
    auto *entry = new QWidgetAction(menu);
    entry->setObjectName(keys.entries);
    entry->setDefaultWidget(list);
    menu->addAction(entry);
    QPointer<QMenu> guard(menu);
    const auto chosen = [open, model, guard](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // A copy, because closing the menu may lead to its deletion and the model goes with it;
        // `open` must still get a valid app.
        const MailApp app = model->app(index.row());
        if (guard)
            guard->close();
        if (open)
            open(app);
    };
    QObject::connect(list, &QListView::clicked, menu, chosen);
    QObject::connect(list, &QListView::activated, menu, chosen);
    // Moves the keyboard focus from the menu to the list, so that arrows and Enter act on the
    // rows.
    QObject::connect(menu, &QMenu::aboutToShow, list, [list] { list->setFocus(Qt::PopupFocusReason); });
    return menu;
}

} // namespace ribbon
