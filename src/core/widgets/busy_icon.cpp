/*
 * Draws a turning ring into a pixmap on each timer tick and sets it as the button's icon. Starting
 * draws one frame at once, without waiting for the first tick.
 */
#include "core/widgets/busy_icon.h"

#include "core/widgets/progress_ring.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

BusyIcon::BusyIcon(QAbstractButton *button, int size, QColor colour)
    : QObject(button), button_(button), size_(size), colour_(colour), timer_(new QTimer(this))
{
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 30 steps of 12 make a full turn, about 1.2 seconds at 40 ms each.
        phase_ = (phase_ + 12) % 360;
        drawFrame();
    });
}

void BusyIcon::start()
{
    running_ = true;
    drawFrame();
    // Still under automated tests, as the ring widget is: a frame that never changes.
    if (!qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST"))
        timer_->start();
}

void BusyIcon::stop()
{
    running_ = false;
    timer_->stop();
}

void BusyIcon::drawFrame()
{
    if (!button_)
        return;
    const qreal ratio = button_->devicePixelRatioF();
    // Sized in device pixels: 16 at a ratio of 2 gives 32 by 32, still painted in 16 by 16
    // coordinates.
    QPixmap frame(QSize(size_, size_) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    ProgressRing::paintArc(painter, QRectF(0, 0, size_, size_), colour_, 2, phase_);
    painter.end();
    button_->setIcon(QIcon(frame));
}
