/*
 * Runs an endless one-second animation from 0 to 360 while the widget is visible, and paints an
 * arc turned by the current angle. The two end values look the same, so the loop shows no jump.
 */
#include "features/auth/presentation/busy_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

BusyIndicator::BusyIndicator(int size, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0);
    spin_->setEndValue(360);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        angle_ = v.toInt();
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent *)
{
    spin_->start();
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    spin_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the arc clockwise. It spans 270 degrees and leaves a quarter open.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}
