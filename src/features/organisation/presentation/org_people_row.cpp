/*
 * Shows people as cards of one fixed size in a single sideways line. A delegate paints the cards
 * and answers their tooltips, and two arrow buttons lie over the edges of the view. The scroll bar
 * is hidden but still carries the scroll state: arrows, wheel and scrollTo write its value, and
 * its signals lead to placeArrows, which shows or hides the arrows. Mouse and keyboard both end in
 * openAt, which hands the person's address to the callback given to setOpen. Painting and hit
 * tests use the same card geometry, so they must change together.
 */
#include "features/organisation/presentation/org_people_row.h"

#include "core/widgets/edge_arrow.h"
#include "core/widgets/sender_avatar.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

constexpr int kArrowWidth = EdgeArrow::kWidth;
constexpr int kAvatar = 48;
constexpr int kBadge = 16;

// The card inside an item: the item is the card and the gap after it.
QRect cardIn(const QRect &item)
{
    // An item is 223 px wide, 213 of card and 10 of gap, so pointer tests go through this
    // rectangle and not through the item's.
    return QRect(item.topLeft(), OrgPeopleRow::kCard);
}

QRect avatarIn(const QRect &card)
{
    // For a card at 0,0 the centre is at x 106, so the avatar covers x 82 to 129 and y 20 to 67.
    return QRect(card.center().x() - kAvatar / 2, card.top() + 20, kAvatar, kAvatar);
}

QRect badgeIn(const QRect &card)
{
    const QRect avatar = avatarIn(card);
    // Laid over the avatar's lower right corner and one pixel beyond it: with the avatar ending at
    // 129,67 the badge covers x 115 to 130 and y 53 to 68.
    return QRect(avatar.right() - kBadge + 2, avatar.bottom() - kBadge + 2, kBadge, kBadge);
}

QFont nameFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The label on at most two lines, cut with an ellipsis; an address, which has no blanks, may
// break after its "@" and its dots.
QString twoLines(const QString &label, const QFontMetrics &metrics, int room)
{
    QString shown = label;
    // A zero-width space draws nothing but allows a line break. It goes into the painted copy
    // only; the address to write to comes unchanged from the model.
    shown.replace(QLatin1Char('@'), QStringLiteral("@\u200B"))
        .replace(QLatin1Char('.'), QStringLiteral(".\u200B"));
    // The tall rectangle lets the text wrap freely, so its full height is measured. Above two
    // lines it is cut to twice the room less four average characters, a reserve for the width that
    // wrapping leaves unused on the first line. With a room of 189 and an average of 8 px the cut
    // is at 346 px.
    if (metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, shown).height()
        > 2 * metrics.lineSpacing())
        shown = metrics.elidedText(shown, Qt::ElideRight, room * 2 - metrics.averageCharWidth() * 4);
    return shown;
}

} // namespace

// Draws one card and answers its tooltips, taking the palette, the focus, the presence text and
// whether a click does anything from the row. The row is its parent, so the plain pointer back to
// it needs no guard.
class OrgPersonDelegate : public QStyledItemDelegate {
public:
    explicit OrgPersonDelegate(OrgPeopleRow *row) : QStyledItemDelegate(row), row_(row) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The size is the same for every index, as the row's setUniformItemSizes requires.
        return {OrgPeopleRow::kCard.width() + OrgPeopleRow::kGap, OrgPeopleRow::kCard.height()};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeRoles roles = ThemeRoles::of(row_->palette());
        const QRect card = cardIn(option.rect);
        // The painter is shared with the other items, so the pen, brush, font and hint set below
        // are undone by restore.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(roles.outlineVariant, 1));
        p->setBrush(roles.surface);
        // A pen is centred on its path; half a pixel inwards, the 1 px border stays inside the
        // card. The 2 px focus ring below moves in by one pixel for the same reason.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // The shade appears only when a click would open something.
        if ((option.state & QStyle::State_MouseOver) && row_->canOpen()) {
            QColor hover = roles.onSurface;
            hover.setAlphaF(0.04);
            p->setPen(Qt::NoPen);
            p->setBrush(hover);
            p->drawRoundedRect(card, 4, 4);
        }
        if ((option.state & QStyle::State_HasFocus) && row_->hasFocus()) {
            p->setPen(QPen(roles.primary, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 4, 4);
        }
        const QString label = index.data(Qt::DisplayRole).toString();
        SenderAvatar::paint(p, avatarIn(card), label, option.font);
        const QRect badge = badgeIn(card);
        p->setPen(QPen(roles.surface, 2));
        p->setBrush(roles.surfaceContainerHighest);
        p->drawEllipse(QRectF(badge).adjusted(1, 1, -1, -1));
        kit::Icons::icon(QStringLiteral("remove"), roles.onSurfaceVariant, 9)
            .paint(p, badge.adjusted(3, 3, -3, -3));
        const QFont font = nameFont(option.font);
        const QFontMetrics metrics(font);
        const int room = card.width() - 24;
        // bottom() is the last pixel row inside the avatar, hence the + 1: for a card at the top
        // the avatar ends at 67 and the text starts at 82.
        const QRect text(card.left() + 12, avatarIn(card).bottom() + 1 + 14, room, 2 * metrics.lineSpacing());
        p->setFont(font);
        p->setPen(roles.onSurface);
        p->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, twoLines(label, metrics, room));
        p->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QRect card = cardIn(option.rect);
        const QRect badge = badgeIn(card);
        // Over the gap the event still counts as handled; an open tip is hidden and no new one
        // appears.
        if (!card.contains(event->pos())) {
            QToolTip::hideText();
            return true;
        }
        const QString tip = badge.contains(event->pos()) ? row_->presence_
                                                         : index.data(Qt::ToolTipRole).toString();
        // Qt hides the tip once the pointer leaves the given rectangle, so the presence text does
        // not linger over the rest of the card.
        QToolTip::showText(event->globalPos(), tip, view->viewport(),
                           badge.contains(event->pos()) ? badge : card);
        return true;
    }

private:
    OrgPeopleRow *row_;
};

OrgPeopleRow::OrgPeopleRow(QWidget *parent) : QListView(parent), model_(new OrgPeopleModel(this))
{
    setObjectName(QStringLiteral("orgPeopleRow"));
    setModel(model_);
    setItemDelegate(new OrgPersonDelegate(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hiding the bar does not disable it: its range and value still drive the scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kCard.height());
    // Neither the view nor its viewport fills its background, so the page shows through between
    // the cards.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The arrows are children of the view and not of its viewport, so they stay in place while the
    // cards move.
    left_ = new EdgeArrow(QStringLiteral("chevron_left"), QStringLiteral("orgPeopleRowScrollLeft"), this,
                          true);
    right_ = new EdgeArrow(QStringLiteral("chevron_right"), QStringLiteral("orgPeopleRowScrollRight"), this,
                           true);
    connect(left_, &QAbstractButton::clicked, this, [this] {
        // Half a viewport per click; setValue keeps the result within the range, so the ends need
        // no test.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - viewport()->width() / 2);
    });
    connect(right_, &QAbstractButton::clicked, this, [this] {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + viewport()->width() / 2);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A row too short to scroll has both value and maximum at 0; the first test keeps it from
        // counting as scrolled to the end.
        atEnd_ = value > 0 && value == horizontalScrollBar()->maximum();
        placeArrows();
    });
    // Scrolled to the last card, the row stays there when it gets narrower.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (atEnd_)
            horizontalScrollBar()->setValue(max);
        placeArrows();
    });
    placeArrows();
}

void OrgPeopleRow::setPeople(QList<Correspondent> people)
{
    model_->setPeople(std::move(people));
    // Making the first card current gives the keyboard a starting point; an empty list has no such
    // row.
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(0));
    placeArrows();
}

void OrgPeopleRow::setOpen(std::function<void(const QString &)> open)
{
    open_ = std::move(open);
    viewport()->setCursor(open_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QRect OrgPeopleRow::cardRect(const QString &address) const
{
    // The result is relative to the present scroll position, so it goes stale with the next
    // scroll.
    const int row = model_->rowOf(address);
    return row < 0 ? QRect() : cardIn(visualRect(model_->index(row)));
}

bool OrgPeopleRow::isInSight(const QString &address) const
{
    const QRect card = cardRect(address);
    if (card.isEmpty() || !viewport()->rect().contains(card))
        return false;
    for (const QAbstractButton *arrow : {left_, right_}) {
        // The arrow's geometry is in the view's coordinates and the card's in the viewport's, so
        // the corner is mapped before the two are compared.
        const QRect onViewport(viewport()->mapFrom(this, arrow->geometry().topLeft()), arrow->size());
        if (arrow->isVisible() && onViewport.intersects(card))
            return false;
    }
    return true;
}

void OrgPeopleRow::scrollTo(const QModelIndex &index, ScrollHint)
{
    // The whole card comes into sight, clear of the arrow at either edge; near an end the row
    // goes all the way there, so that the arrow of that side goes.
    if (!index.isValid())
        return;
    QScrollBar *bar = horizontalScrollBar();
    const QRect card = cardIn(visualRect(index));
    const int left = kArrowWidth;
    const int right = viewport()->width() - kArrowWidth;
    // Card positions are relative to the present scroll, so the overlap with an arrow is exactly
    // the change needed. With right at 500 and a card ending at 520 the value grows by 21, and the
    // card then ends at 499.
    int value = bar->value();
    if (card.left() < left)
        value += card.left() - left;
    else if (card.right() >= right)
        value += card.right() + 1 - right;
    if (value < bar->minimum() + kArrowWidth)
        value = bar->minimum();
    if (value > bar->maximum() - kArrowWidth)
        value = bar->maximum();
    bar->setValue(value);
}

void OrgPeopleRow::placeArrows()
{
    const QScrollBar *bar = horizontalScrollBar();
    left_->setGeometry(0, 0, kArrowWidth, height());
    right_->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    // An arrow shows only while there is something left to scroll to on its side; when everything
    // fits, neither does.
    left_->setVisible(bar->value() > bar->minimum());
    right_->setVisible(bar->value() < bar->maximum());
    // The viewport is a sibling of the arrows, so they must lie above it to be seen and clicked.
    left_->raise();
    right_->raise();
}

void OrgPeopleRow::openAt(const QModelIndex &index)
{
    // Without a callback or a valid index, such as the current one of an empty list, nothing
    // happens.
    if (open_ && index.isValid())
        open_(index.data(OrgPeopleModel::AddressRole).toString());
}

void OrgPeopleRow::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // indexAt also finds the item when the pointer is in its gap, so the card itself is tested
    // too.
    if (index.isValid() && cardIn(visualRect(index)).contains(event->position().toPoint()))
        openAt(index);
}

void OrgPeopleRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // These keys stop here even when nothing can be opened; other keys, such as the arrow
        // keys, go to the list view.
        openAt(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

bool OrgPeopleRow::viewportEvent(QEvent *event)
{
    // The hover shade follows the pointer, and leaves with it.
    if (event->type() == QEvent::Leave)
        viewport()->update();
    return QListView::viewportEvent(event);
}

void OrgPeopleRow::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A new width moves the right arrow even when the scroll range stays as it was.
    placeArrows();
}

void OrgPeopleRow::wheelEvent(QWheelEvent *event)
{
    // An upright turn belongs to the page around the row; a sideways one scrolls the cards.
    const QPoint delta = event->angleDelta();
    // An ignored wheel event goes on to the parent, which lets the page scroll.
    if (delta.x() == 0) {
        event->ignore();
        return;
    }
    // A usual wheel notch reports 120, so it moves the cards by 60 px.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x() / 2);
    event->accept();
}
