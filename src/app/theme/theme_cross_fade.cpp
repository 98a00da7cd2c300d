/*
 * Grabs a picture of the window, lets the look change beneath it and lays the picture on top as a
 * child widget whose opacity an animation takes from 1 to 0. The overlay deletes itself when the
 * animation finishes or the window is resized. over() finds a running one among the window's
 * direct children, so no other record of it is kept.
 */
#include "app/theme/theme_cross_fade.h"

#include "app/theme/mail_theme.h"
#include "kit/dialogs/motion.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

int ThemeCrossFade::durationMs()
{
    // Only the variable's presence counts: set to "0" or left empty, it still turns the fade off.
    if (qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST"))
        return 0;
    if (!QApplication::isEffectEnabled(Qt::UI_General))
        return 0;
    return kit::Motion::duration(MailTheme::kAnimationMs);
}

void ThemeCrossFade::run(QWidget *window, const std::function<void()> &change)
{
    const int duration = durationMs();
    if (!window || !window->isVisible() || window->size().isEmpty() || duration == 0) {
        change();
        return;
    }
    // A fade already running restarts from the look on screen now.
    if (ThemeCrossFade *running = over(window))
        delete running;
    // The picture must be taken before change() runs, or it would show the new look.
    QPixmap oldLook = window->grab();
    change();
    new ThemeCrossFade(window, std::move(oldLook), duration);
}

ThemeCrossFade *ThemeCrossFade::over(const QWidget *window)
{
    return window ? window->findChild<ThemeCrossFade *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ThemeCrossFade::ThemeCrossFade(QWidget *window, QPixmap oldLook, int durationMs)
    : QWidget(window), oldLook_(std::move(oldLook)), animation_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
    show();
    animation_->setStartValue(1.0);
    animation_->setEndValue(0.0);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toDouble();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    animation_->start();
}

void ThemeCrossFade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(rect(), oldLook_);
}

// deleteLater() is used because the overlay is still inside its own event filter here. raise()
// keeps it above children added to the window during the fade.
bool ThemeCrossFade::eventFilter(QObject *watched, QEvent *event)
{
    // A window resized mid-fade would stretch the old picture: the fade ends there.
    if (watched == parent() && event->type() == QEvent::Resize)
        deleteLater();
    else if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}
