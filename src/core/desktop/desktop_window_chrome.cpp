/*
 * Wraps a page and turns mouse events of the native window into system moves, resizes, maximising
 * and cursor changes. The window buttons start as children of this widget; a show or resize inside
 * a larger window lifts them onto that window, where an event filter keeps them on top. Showing
 * also hooks the native handle. A press records what its position allows, and a later drag acts on
 * that record. With the chrome off there are no buttons, the handle is not hooked and both hit
 * tests find nothing.
 */
#include "core/desktop/desktop_window_chrome.h"

#include "core/desktop/shell_chrome.h"
#include "core/desktop/window_buttons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

DesktopWindowChrome::DesktopWindowChrome(QWidget *page, QWidget *parent)
    : QWidget(parent), chromeOn_(isDesktopWindowChrome())
{
    setObjectName(QStringLiteral("desktopWindowChrome"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (chromeOn_) {
        buttons_ = new WindowButtons(this);
        buttons_->raise();
    }
    // Comes after the buttons are made, because setPage() raises them over the page it adds.
    setPage(page);
}

DesktopWindowChrome::~DesktopWindowChrome()
{
    // The handle and the lifted buttons belong to the window and can outlive this widget. Both are
    // QPointers, so whatever the window has already destroyed reads as null here.
    if (watched_)
        watched_->removeEventFilter(this);
    // Lifted onto the window, they are not this widget's children any more.
    if (buttons_ && buttons_->parentWidget() != this)
        delete buttons_.data();
}

WindowButtons *DesktopWindowChrome::windowButtons() const
{
    return static_cast<WindowButtons *>(buttons_.data());
}

void DesktopWindowChrome::setPage(QWidget *page)
{
    if (page_ == page)
        return;
    // The old page is detached, not deleted: it ends up hidden and without a parent, so its owner
    // has to delete it or place it elsewhere. A page deleted meanwhile reads as null and skips
    // this.
    if (page_) {
        layout()->removeWidget(page_);
        page_->hide();
        page_->setParent(nullptr);
    }
    page_ = page;
    if (page_) {
        layout()->addWidget(page_);
        page_->show();
    }
    if (buttons_)
        buttons_->raise();
}

bool DesktopWindowChrome::isMoveArea(const QPoint &pos) const
{
    if (!chromeOn_ || shellWindowChromeMounted().value())
        return false;
    // The strip stops where the buttons begin. In a widget 1280 wide, x runs from 0 to 1135 (1280
    // - 144 = 1136 is excluded) and y from 0 to 33.
    return pos.x() >= 0 && pos.x() < width() - kButtonsWidth && pos.y() >= 0 && pos.y() < kMoveStripHeight;
}

Qt::Edges DesktopWindowChrome::resizeEdgesAt(const QPoint &pos) const
{
    Qt::Edges edges;
    if (!chromeOn_ || !rect().contains(pos))
        return edges;
    // A maximised window has no edge to drag, so its border pixels go to the page or the move
    // strip.
    if (window() && window()->isMaximized())
        return edges;
    // The top strip spans the full width, over the window buttons too.
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    // A frameless window gets no border from the window manager on Linux: the other
    // edges and the corners resize as well.
    if (pos.y() >= height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    // Two edges together make a corner: in a 1280 x 820 widget, (1277, 817) gives right and
    // bottom, as the zones start at 1275 and 815.
    if (pos.x() >= width() - kResizeBorder)
        edges |= Qt::RightEdge;
    return edges;
}

void DesktopWindowChrome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void DesktopWindowChrome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeButtons();
    // The native handle may not exist before the window is shown, so it is looked up here and not
    // in the constructor.
    watchWindow();
}

void DesktopWindowChrome::placeButtons()
{
    if (!buttons_)
        return;
    liftButtons();
    QWidget *host = buttons_->parentWidget();
    // The target is this widget's own top right corner. Once the buttons stand on the window, that
    // point is translated into the window's coordinates, as this widget may not start at the
    // window's origin.
    buttons_->move(host == this ? QPoint(width() - buttons_->width(), 0)
                                : mapTo(host, QPoint(width() - buttons_->width(), 0)));
    buttons_->raise();
}

void DesktopWindowChrome::liftButtons()
{
    QWidget *top = window();
    // Nothing to lift when this widget is itself the window, or when the buttons already stand on
    // the current one.
    if (!buttons_ || top == this || buttonsHost_ == top)
        return;
    if (buttonsHost_)
        buttonsHost_->removeEventFilter(this);
    buttonsHost_ = top;
    // setParent() hides a widget, so whether the buttons were shown is read before the move and
    // restored after it.
    const bool shown = !buttons_->isHidden();
    buttons_->setParent(top);
    buttons_->setVisible(shown);
    top->installEventFilter(this);
    // Covers the children already there; those added later are picked up by the ChildAdded branch
    // of eventFilter().
    for (QObject *child : top->children())
        if (child->isWidgetType() && child != buttons_)
            child->installEventFilter(this);
}

void DesktopWindowChrome::watchWindow()
{
    if (!chromeOn_)
        return;
    QWindow *handle = window()->windowHandle();
    if (!handle || handle == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = handle;
    watched_->installEventFilter(this);
}

namespace {
// Expects at least one edge. Top left and bottom right share one diagonal cursor, top right and
// bottom left the other.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool h = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool v = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        const bool mainDiagonal = (edges & Qt::TopEdge && edges & Qt::LeftEdge)
                                  || (edges & Qt::BottomEdge && edges & Qt::RightEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return h ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}
} // namespace

// Mouse events reach the window before any widget: the strips look at them and let them
// through, so the page under a strip still gets its clicks. Only a drag that starts a
// system move or resize is taken.
bool DesktopWindowChrome::eventFilter(QObject *watched, QEvent *event)
{
    // One filter serves two kinds of source: the host window and its child widgets, handled here
    // for stacking and placement, and the native handle, handled below for the mouse.
    if (buttons_ && buttonsHost_ && watched != watched_) {
        // A dialog, a page over the window or a notice added to the window, shown or raised:
        // the buttons go back on top of it.
        if (watched == buttonsHost_ && event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && child != buttons_)
                child->installEventFilter(this);
        } else if (watched != buttons_ && watched->parent() == buttonsHost_
                   && (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange)) {
            // The buttons' own events are excluded above, since raising them sends them a
            // ZOrderChange as well and would lead back here.
            buttons_->raise();
        } else if (watched == buttonsHost_ && event->type() == QEvent::Resize) {
            placeButtons();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != watched_)
        return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);

    auto *mouse = static_cast<QMouseEvent *>(event);
    // The event comes from the native window, while the hit tests expect this widget's
    // coordinates, so the position goes through the global one.
    const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            pressed_ = true;
            pressPos_ = pos;
            // Fixed at the press: the drag does what its starting point allows, even if the
            // pointer has left the zone by the time it counts as a drag.
            pressEdges_ = resizeEdgesAt(pos);
            pressInMoveArea_ = isMoveArea(pos);
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Resize zones win over the move strip, so a double click in the top 5 pixels does not
        // maximise; rows 5 to 33 do.
        if (mouse->button() == Qt::LeftButton && isMoveArea(pos) && !resizeEdgesAt(pos)) {
            if (window()->isMaximized())
                window()->showNormal();
            else
                window()->showMaximized();
        }
        break;
    case QEvent::MouseMove:
        if (pressed_ && (mouse->buttons() & Qt::LeftButton)) {
            // A little over half the usual drag distance: with a distance of 10, the drag starts
            // at 10 / 2 + 1 = 6 pixels.
            if ((pos - pressPos_).manhattanLength() >= QApplication::startDragDistance() / 2 + 1) {
                // Cleared before the window system takes over the pointer, so one press starts at
                // most one move or resize, even if no release arrives here.
                pressed_ = false;
                if (pressEdges_) {
                    watched_->startSystemResize(pressEdges_);
                    return true;
                }
                if (pressInMoveArea_) {
                    watched_->startSystemMove();
                    return true;
                }
            }
        } else {
            const Qt::Edges edges = resizeEdgesAt(pos);
            if (edges) {
                watched_->setCursor(cursorFor(edges));
                cursorOverridden_ = true;
            } else if (cursorOverridden_) {
                // The resize cursor was set on the native window, over the widgets' own, so on
                // leaving the edge the cursor of the widget under the pointer is put back once.
                QWidget *under = QApplication::widgetAt(mouse->globalPosition().toPoint());
                watched_->setCursor(under ? under->cursor() : QCursor(Qt::ArrowCursor));
                cursorOverridden_ = false;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
