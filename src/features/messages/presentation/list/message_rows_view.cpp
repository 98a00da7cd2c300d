/*
 * Turns mouse, keyboard and scroll events into signals that name a row, and leaves opening, moving
 * or selecting messages to whoever receives them. A left press records its row and starts the hold
 * timer; the move and release handlers then decide between a drag, a cancelled press and a click.
 * The flag pressConsumed_ ties these together: once a hold or a long enough move has set it, the
 * release emits nothing. Keys find their row through tileFrom, which skips headers, and the
 * navigation keys open it through moveToRow. Paging runs apart from input: scroll, layout and
 * model changes funnel into one deferred check, which also starts or stops the spinner.
 */
#include "features/messages/presentation/list/message_rows_view.h"

#include "core/widgets/banded_scroll_bar.h"
#include "core/widgets/message_drag_data.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_tile_texts.h"
#include "kit/icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

namespace {

// The variable only has to exist; even an empty value turns the spinner off.
bool animationsOff()
{
    return qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST");
}

} // namespace

MessageRowsView::MessageRowsView(MessageListModel *model, MessageRowDelegate *delegate, QWidget *parent)
    : QListView(parent), model_(model), delegate_(delegate)
{
    setObjectName(QStringLiteral("messageRows"));
    setModel(model_);
    setItemDelegate(delegate_);
    // Headers, message rows and the paging row differ in height, so the view must ask for each
    // size instead of reusing one for all rows.
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a selection, the current index alone still marks where the keys act.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Hover needs move events with no button held, which Qt sends only with tracking on.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setDragEnabled(false); // drags are started by hand: horizontal moves only
    viewport()->setAttribute(Qt::WA_Hover);
    paintInBands(verticalScrollBar());

    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    // A hold on a header or a pinned row, or in a list that is not selectable, returns before the
    // press is consumed, so its release still counts as a click. The test for a negative row
    // matters because pressing another button clears pressRow_ while this timer may still be
    // running.
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (pressRow_ < 0 || !model_->isTile(pressRow_) || model_->isPinnedRow(pressRow_)
            || !model_->selectable())
            return;
        pressConsumed_ = true;
        Q_EMIT tileLongPressed(pressRow_);
    });

    spinner_ = new QTimer(this);
    spinner_->setObjectName(QStringLiteral("messageRowsSpinner"));
    // With the 12 degrees of each tick, a full turn takes 30 ticks, or 1.2 seconds.
    spinner_->setInterval(40);
    connect(spinner_, &QTimer::timeout, this, &MessageRowsView::tickSpinner);

    // Each of these can bring the end nearer or change what the last row is; schedulePagingCheck
    // merges a burst of them into one check.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageRowsView::schedulePagingCheck);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MessageRowsView::schedulePagingCheck);
    connect(model_, &QAbstractItemModel::modelReset, this, &MessageRowsView::schedulePagingCheck);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &MessageRowsView::schedulePagingCheck);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &MessageRowsView::schedulePagingCheck);
}

void MessageRowsView::relayout()
{
    scheduleDelayedItemsLayout();
}

void MessageRowsView::updateGeometries()
{
    // The base call comes first because it sets the scroll bar range that the check reads.
    QListView::updateGeometries();
    schedulePagingCheck();
}

void MessageRowsView::schedulePagingCheck()
{
    if (pagingCheckPending_)
        return;
    pagingCheckPending_ = true;
    // After the layout settles: the check must see the final scroll range.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check runs, so that a change made by a nearEnd receiver can schedule
        // another check.
        pagingCheckPending_ = false;
        checkPaging();
    });
}

void MessageRowsView::checkPaging()
{
    const int rows = model_->rowCount();
    const bool more = rows > 0 && model_->rowAt(rows - 1).kind == MessageListRowKind::more;
    // The spinner turns only while its row is on screen: an idle window wakes for nothing else.
    if (more && !animationsOff() && isVisible() && rowRect(rows - 1).intersects(viewport()->rect()))
        spinner_->start();
    else
        spinner_->stop();
    // While a page is loading, further scrolling must not ask for it again.
    if (!more || !model_->state().hasMore || model_->state().loadingMore)
        return;
    const QScrollBar *bar = verticalScrollBar();
    // With a maximum of 1000 the request starts at 760. When the rows do not fill the pane the
    // maximum is 0, and 0 >= -240 holds, so a short list asks at once without being scrolled.
    if (bar->value() >= bar->maximum() - kPagingDistance)
        Q_EMIT nearEnd();
}

void MessageRowsView::tickSpinner()
{
    const int rows = model_->rowCount();
    const QRect r = rows > 0 ? rowRect(rows - 1) : QRect();
    // Scrolled away or hidden (another module shown): stop until the next paging check.
    if (rows == 0 || !isVisible() || !r.intersects(viewport()->rect())) {
        spinner_->stop();
        return;
    }
    // The angle stays in 0..359: 348 is followed by 0.
    spinnerPhase_ = (spinnerPhase_ + 12) % 360;
    delegate_->setSpinnerPhase(spinnerPhase_);
    viewport()->update(r);
}

void MessageRowsView::trackHover(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    // Headers, the paging row and empty space all count as no hovered row.
    model_->setHoveredRow(index.isValid() && model_->isTile(index.row()) ? index.row() : -1);
}

void MessageRowsView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    model_->setHoveredRow(-1);
}

void MessageRowsView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The pointer may not have moved since the rows last shifted under it. Hit testing counts
    // hover parts only on the hovered row, so that row is refreshed before the click is judged.
    trackHover(pos);
    const QModelIndex index = indexAt(pos);
    pressRow_ = index.isValid() ? index.row() : -1;
    pressPos_ = pos;
    pressConsumed_ = false;
    if (event->button() == Qt::LeftButton && pressRow_ >= 0) {
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(index);
        longPress_->start();
        event->accept();
        return;
    }
    // For other buttons the row is forgotten, which makes the later move and release handlers pass
    // their events to the base class.
    pressRow_ = -1;
    QListView::mousePressEvent(event);
}

void MessageRowsView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || pressRow_ < 0) {
        trackHover(pos);
        QListView::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = pos - pressPos_;
    // Below the threshold the press can still become a click or a hold, so the timer keeps
    // running.
    if (delta.manhattanLength() < QApplication::startDragDistance())
        return;
    longPress_->stop();
    // Only a sideways move drags; an upward or downward one is left for scrolling.
    if (!pressConsumed_ && std::abs(delta.x()) > std::abs(delta.y()) && model_->context().dragAllowed
        && model_->isTile(pressRow_)) {
        const int row = pressRow_;
        // Set before the drag starts, because the drag runs its own event loop and a release
        // handled during or after it must not become a click.
        pressConsumed_ = true;
        startRowDrag(row, pos);
        return;
    }
    // A vertical or exactly diagonal move, or one where dragging is not allowed, still spoils the
    // click. For example, an offset of (6, 14) starts no drag, and the release does nothing.
    pressConsumed_ = true;
}

void MessageRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    longPress_->stop();
    const QPoint pos = event->position().toPoint();
    const int row = pressRow_;
    // Cleared before any signal goes out, so a receiver that runs an event loop does not find a
    // press still in progress.
    pressRow_ = -1;
    if (event->button() != Qt::LeftButton || row < 0 || pressConsumed_) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const QModelIndex index = indexAt(pos);
    // Releasing on another row cancels the click. Within the same row, the part under the release
    // point decides, not the one that was pressed.
    if (!index.isValid() || index.row() != row)
        return;
    const MessageRowHit hit = delegate_->hitTest(*model_, row, rowRect(row), pos);
    switch (hit.kind) {
    case MessageRowHit::Kind::groupToggle:
        Q_EMIT groupToggled(model_->rowAt(row).label);
        break;
    case MessageRowHit::Kind::action:
        Q_EMIT actionClicked(row, hit.action);
        break;
    case MessageRowHit::Kind::hoverCheckbox:
        Q_EMIT hoverCheckboxClicked(row);
        break;
    case MessageRowHit::Kind::row:
        Q_EMIT tileClicked(row, event->modifiers());
        break;
    case MessageRowHit::Kind::none:
        break;
    }
    event->accept();
}

void MessageRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click is a click of its own (a double click on a fold toggles it twice).
    mousePressEvent(event);
}

// A start outside the list returns -1 at once, so callers may pass row + 1, row - 1 or the last
// row of an empty list unchecked. With a header at 0, a message at 1, a header at 2 and a message
// at 3, starting from 2 gives 3 going down and 1 going up. The step must not be 0, or a header
// would loop forever.
int MessageRowsView::tileFrom(int row, int step) const
{
    const int count = model_->rowCount();
    for (int r = row; r >= 0 && r < count; r += step) {
        if (model_->isTile(r))
            return r;
    }
    return -1;
}

int MessageRowsView::keyboardRow() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && model_->isTile(current.row()))
        return current.row();
    const std::optional<QString> &open = model_->context().openMessageId;
    return open ? model_->rowOfMessage(*open) : -1;
}

// A negative row does nothing, which is how Down on the last message stays put. Any other row must
// hold a message, since the result of messageAt is used without a check; the callers pass only
// rows found by tileFrom. A message that is already open is scrolled to but not clicked again.
void MessageRowsView::moveToRow(int row, bool open)
{
    if (row < 0)
        return;
    setCurrentIndex(model_->index(row));
    scrollTo(model_->index(row));
    viewport()->update();
    if (open && !model_->isOpen(model_->messageAt(row)->id))
        Q_EMIT tileClicked(row, Qt::NoModifier);
}

void MessageRowsView::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is let through so that number pad keys work like the main ones; any
    // other combination goes to the base class.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QListView::keyPressEvent(event);
        return;
    }
    const int row = keyboardRow();
    const int last = model_->rowCount() - 1;
    // A page is what the pane shows, less one row so the last one seen stays in sight.
    const auto pageFrom = [this, row](int direction) {
        // With no starting row, Page Down enters at the first message and Page Up does nothing.
        if (row < 0)
            return direction > 0 ? tileFrom(0, 1) : -1;
        // The jump is measured in pixels because row heights vary: in a 600 px pane, an 80 px row
        // moves the target by 520 px. The minimum of 1 covers a row as tall as the pane.
        const QRect from = rowRect(row);
        const QPoint target(from.center().x(),
                            from.center().y() + direction * qMax(1, viewport()->height() - from.height()));
        const QModelIndex at = indexAt(target);
        // A target past either end lands on no row, so the outermost message in that direction is
        // taken.
        if (!at.isValid())
            return direction > 0 ? tileFrom(model_->rowCount() - 1, -1) : tileFrom(0, 1);
        // If the target is a header with no message beyond it, the search turns back towards the
        // start.
        const int found = tileFrom(at.row(), direction);
        return found >= 0 ? found : tileFrom(at.row(), -direction);
    };
    switch (event->key()) {
    case Qt::Key_Down:
        moveToRow(row < 0 ? tileFrom(0, 1) : tileFrom(row + 1, 1), true);
        event->accept();
        return;
    case Qt::Key_Up:
        moveToRow(row < 0 ? tileFrom(last, -1) : tileFrom(row - 1, -1), true);
        event->accept();
        return;
    case Qt::Key_Home:
        moveToRow(tileFrom(0, 1), true);
        event->accept();
        return;
    case Qt::Key_End:
        moveToRow(tileFrom(last, -1), true);
        event->accept();
        return;
    case Qt::Key_PageDown:
        moveToRow(pageFrom(1), true);
        event->accept();
        return;
    case Qt::Key_PageUp:
        moveToRow(pageFrom(-1), true);
        event->accept();
        return;
    default:
        break;
    }
    // Return and Space open the current row, or the first one before any row is reached, so
    // the list answers as soon as it has the keys; a row the person has not reached is not
    // trashed, archived or flagged by a key.
    if (row < 0
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space)) {
        moveToRow(tileFrom(0, 1), true);
        event->accept();
        return;
    }
    if (const int current = row; current >= 0) {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Insert:
        case Qt::Key_E:
        case Qt::Key_S:
            // The row may have come from the open message rather than the current index; this
            // makes the row acted on the current one.
            setCurrentIndex(model_->index(current));
            Q_EMIT keyOnRow(current, event->key());
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            setCurrentIndex(model_->index(current));
            // Unlike moveToRow, this emits even when the message is already open.
            Q_EMIT tileClicked(current, Qt::NoModifier);
            event->accept();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void MessageRowsView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Coming in from elsewhere (F6, Tab), the keys start from the open message.
    if (!currentIndex().isValid() || !model_->isTile(currentIndex().row())) {
        if (const int row = keyboardRow(); row >= 0)
            setCurrentIndex(model_->index(row));
    }
    viewport()->update();
}

void MessageRowsView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void MessageRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !model_->isTile(index.row())) {
        // Left unaccepted, the event can travel on to the parent widget.
        event->ignore();
        return;
    }
    // The key has no pointer position: the menu then opens at the row.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(rowRect(index.row()).center());
    Q_EMIT contextMenuRequested(index.row(), at);
    event->accept();
}

QPixmap MessageRowsView::dragLabel(const MessageSummary &message) const
{
    // A label in the primary colour, at most 260 px wide: mail icon and subject.
    const ThemeRoles &colors = delegate_->colors();
    QFont textFont = font();
    textFont.setPixelSize(12);
    const QFontMetrics fm(textFont);
    // Padding of 10 on both sides, a 14 px icon and a 6 px gap leave 220 px for the subject.
    const int maxText = 260 - 2 * 10 - 14 - 6;
    const QString text = fm.elidedText(messagetile::subject(message, delegate_->texts()), Qt::ElideRight,
                                       maxText);
    const QSize size(2 * 10 + 14 + 6 + fm.horizontalAdvance(text), std::max(14, fm.height()) + 2 * 6);
    const qreal dpr = devicePixelRatioF();
    // The pixmap is allocated in device pixels but painted in logical ones: at a ratio of 2, a 260
    // px label gets 520 pixels.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    p.fillPath(shape, colors.primary);
    p.setFont(kit::Icons::font(14));
    p.setPen(colors.onPrimary);
    p.drawText(QRect(10, 0, 14, size.height()), Qt::AlignCenter, QStringLiteral("mail"));
    p.setFont(textFont);
    p.drawText(QRect(10 + 14 + 6, 0, size.width() - 10 - 14 - 6 - 10, size.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
    return pixmap;
}

void MessageRowsView::startRowDrag(int row, const QPoint &pos)
{
    const MessageSummary *message = model_->messageAt(row);
    if (!message)
        return;
    // Copied because the model may change while the drag's event loop runs, which could leave the
    // message pointer dangling.
    const QString id = message->id;
    auto *drag = new QDrag(this);
    drag->setMimeData(MessageDragData{id}.toMimeData());
    const QPixmap label = dragLabel(*message);
    if (!label.isNull()) {
        drag->setPixmap(label);
        // Anchored at the pointer: the label keeps the offset the pointer had in the row.
        const QRect r = rowRect(row);
        // The pointer can be further right than the label is wide: 400 px into the row with a 120
        // px label, the hot spot stops at 119.
        const QSize logical = label.deviceIndependentSize().toSize();
        drag->setHotSpot(QPoint(std::clamp(pos.x() - r.left(), 0, logical.width() - 1), logical.height() / 2));
    }
    model_->setDraggedId(id);
    // The view can be destroyed during exec, so the members are touched afterwards only if it
    // still exists. The dragged mark is cleared after a drop and after a cancelled drag alike.
    QPointer<MessageRowsView> self(this);
    drag->exec(Qt::MoveAction);
    if (self)
        self->model_->setDraggedId(QString());
}
