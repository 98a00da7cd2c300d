#include "features/account/presentation/contacts_list_view.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/sender_avatar.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kActionSize = 28;
constexpr int kActionGap = 4;

} // namespace

void ContactsListModel::setContacts(QList<Contact> contacts)
{
    beginResetModel();
    contacts_ = std::move(contacts);
    endResetModel();
}

int ContactsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(contacts_.size());
}

QVariant ContactsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= contacts_.size())
        return {};
    const Contact &c = contacts_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.label();
    case SubtitleRole:
        return c.subtitle().value_or(QString());
    case IdRole:
        return c.id;
    default:
        return {};
    }
}

class ContactsRowDelegate : public QStyledItemDelegate {
public:
    explicit ContactsRowDelegate(ContactsListView *view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(200, view_->compact_ ? 48 : 60);
    }

    static QRect actionRect(const QRect &row, ContactRowAction action)
    {
        const int index = action == ContactRowAction::write ? 2 : action == ContactRowAction::search ? 1 : 0;
        const int right = row.right() - 12 - index * (kActionSize + kActionGap);
        return QRect(right - kActionSize + 1, row.center().y() - kActionSize / 2, kActionSize, kActionSize);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeRoles roles = ThemeRoles::of(view_->palette());
        const QRect r = option.rect;
        const QString id = index.data(ContactsListModel::IdRole).toString();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (view_->selectedId_ == id) {
            QColor bg = roles.primaryContainer.isValid() ? roles.primaryContainer : roles.primary;
            bg.setAlphaF(0.5);
            p->fillRect(r, bg);
        } else if (option.state & QStyle::State_MouseOver) {
            QColor hover = roles.onSurface;
            hover.setAlphaF(0.04);
            p->fillRect(r, hover);
        }
        const QString label = kit::withoutBidiControls(index.data(Qt::DisplayRole).toString());
        const int avatar = 32;
        const QRect circle(r.left() + 16, r.center().y() - avatar / 2, avatar, avatar);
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
        const int textRight = actionRect(r, ContactRowAction::write).left() - 8;
        const QString subtitle = index.data(ContactsListModel::SubtitleRole).toString();
        QFont titleFont = option.font;
        titleFont.setPixelSize(14);
        QFont subFont = option.font;
        subFont.setPixelSize(12);
        const QFontMetrics tm(titleFont), sm(subFont);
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
        const QPair<ContactRowAction, QString> actions[]
            = {{ContactRowAction::write, QStringLiteral("mail_outline")},
               {ContactRowAction::search, QStringLiteral("search")},
               {ContactRowAction::remove, QStringLiteral("delete_outline")}};
        for (const auto &[action, icon] : actions) {
            const QRect a = actionRect(r, action);
            kit::Icons::icon(icon, roles.onSurfaceVariant, 18).paint(p, a.adjusted(5, 5, -5, -5));
        }
        p->setPen(roles.outlineVariant.isValid() ? roles.outlineVariant : roles.outline);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

private:
    ContactsListView *view_;
};

ContactsListView::ContactsListView(QWidget *parent) : QListView(parent), model_(new ContactsListModel(this))
{
    setObjectName(QStringLiteral("contactsList"));
    setModel(model_);
    setItemDelegate(new ContactsRowDelegate(this));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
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

void ContactsListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const QString id = index.data(ContactsListModel::IdRole).toString();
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
