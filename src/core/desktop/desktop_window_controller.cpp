#include "core/desktop/desktop_window_controller.h"

#include "kit/clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

DesktopWindowController::DesktopWindowController(QWidget *window) : window_(window) {}

QCoro::Task<> DesktopWindowController::initialize()
{
    if (!window_)
        co_return;
    QWidget *w = window_;
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w->setWindowState(Qt::WindowNoState);
    w->setMinimumSize(720, 520);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size(qMin(1280, available.width()), qMin(820, available.height()));
        w->resize(size.expandedTo(QSize(720, 520)));
        w->move(available.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->setWindowTitle(QStringLiteral("RezadAzed"));
    co_return;
}

void DesktopWindowController::scheduleFallbackReveal()
{
    const auto delay = kit::Clock::current()->scaled(std::chrono::seconds(5));
    QTimer::singleShot(delay, [this] { reveal(); });
}

void DesktopWindowController::revealAfterFirstFrame()
{
    // Widgets paint only once shown; the root view is ready when the event loop has
    // laid it out, which is the next turn of the loop.
    QTimer::singleShot(0, [this] { reveal(); });
}

void DesktopWindowController::reveal()
{
    if (revealed_)
        return;
    revealed_ = true;
    if (!window_)
        return;
    ++showCount_;
    if (showHook_) {
        showHook_(window_);
        return;
    }
    window_->show();
    // Showing also queues a later repaint of the whole window, besides the first exposure by
    // the window system, which paints all of it anyway: the second full paint found the first
    // frame still being taken in by the display server and waited for it, holding up the start
    // (the reading of the session among others) for tens of milliseconds.
    QCoreApplication::removePostedEvents(window_, QEvent::UpdateLater);
    for (QWidget *child : window_->findChildren<QWidget *>())
        QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
    window_->raise();
    window_->activateWindow();
}
