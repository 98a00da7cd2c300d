#include "core/widgets/theme_follower.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

ThemeFollower::ThemeFollower(QWidget *widget, std::function<void()> restyle)
    : QObject(widget), restyle_(std::move(restyle))
{
    widget->installEventFilter(this);
}

bool ThemeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::PaletteChange && !queued_) {
        queued_ = true;
        // The follower goes with its widget: a call still queued then is dropped.
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            restyle_();
        });
    }
    return QObject::eventFilter(watched, event);
}
