/*
 * Animates one colour for a widget: each step stores the interpolated value in current_ and asks
 * the owner to repaint. moveTo() starts from whatever current_ holds, so a new target given
 * mid-way carries on from the shade reached, and it hands over to jumpTo() when no animation is
 * wanted.
 */
#include "core/widgets/colour_fade.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

ColourFade::ColourFade(QWidget *owner, int durationMs)
    : QObject(owner), owner_(owner), animation_(new QVariantAnimation(this))
{
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        current_ = value.value<QColor>();
        if (owner_)
            owner_->update();
    });
}

bool ColourFade::isMoving() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void ColourFade::moveTo(const QColor &target)
{
    animation_->stop();
    const bool animated = !qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST");
    if (!animated || !owner_ || !owner_->isVisible() || current_ == target) {
        jumpTo(target);
        return;
    }
    QColor from = current_;
    QColor to = target;
    // Qt::transparent is black with alpha 0, so fading from it to red would pass through dark
    // reds; starting from red with alpha 0 changes the opacity alone.
    if (from.alpha() == 0) {
        from = target;
        from.setAlpha(0);
    }
    if (to.alpha() == 0) {
        to = current_;
        to.setAlpha(0);
    }
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

void ColourFade::jumpTo(const QColor &target)
{
    animation_->stop();
    current_ = target;
    if (owner_)
        owner_->update();
}
