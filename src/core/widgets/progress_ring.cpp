/*
 * Draws a 270 degree arc that a timer turns while the widget is shown and that rests while it is
 * hidden.
 */
#include "core/widgets/progress_ring.h"

#include <QPainter>
#include <QTimer>

ProgressRing::ProgressRing(int diameter, qreal stroke, QWidget *parent, QPalette::ColorRole role)
    : QWidget(parent), diameter_(diameter), stroke_(stroke), role_(role), timer_(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        // A full turn takes 30 ticks of 40 ms, about 1.2 seconds.
        phase_ = (phase_ + 12) % 360;
        update();
    });
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without the timer phase_ does not move, so each paint gives the same picture.
    if (!qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST"))
        timer_->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintArc(p, QRectF(rect()), palette().color(role_), stroke_, phase_);
}

void ProgressRing::paintArc(QPainter &painter, const QRectF &box, const QColor &colour, qreal stroke,
                            int phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the stroke plus one pixel keeps the thick line inside the box.
    const qreal inset = stroke / 2 + 1;
    // Qt counts angles anticlockwise in sixteenths of a degree, so the minus sign turns the ring
    // clockwise.
    painter.drawArc(box.adjusted(inset, inset, -inset, -inset), -phase * 16, 270 * 16);
    painter.restore();
}
