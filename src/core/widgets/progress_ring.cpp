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
        phase_ = (phase_ + 12) % 360;
        update();
    });
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(role_), stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = stroke_ / 2 + 1;
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -phase_ * 16, 270 * 16);
}
