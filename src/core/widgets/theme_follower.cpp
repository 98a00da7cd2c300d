#include "core/widgets/theme_follower.h"

#include "core/widgets/theme_roles.h"

#include <QApplication>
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
    const bool paletteChanged = event->type() == QEvent::PaletteChange
                                || event->type() == QEvent::ApplicationPaletteChange;
    if (watched == parent() && paletteChanged && !queued_) {
        queued_ = true;
        // The follower goes with its widget: a call still queued then is dropped.
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            restyle_();
        });
    }
    return QObject::eventFilter(watched, event);
}

namespace {

QPalette inheritedPalette(const QWidget *widget)
{
    return widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette(widget);
}

// The colours a theme switch changes: a change of anything else (the widget's own palette, set
// by `apply` or by its style sheet) calls nothing again.
QString rolesKey(const ThemeRoles &r)
{
    QString key;
    for (const QColor &c :
         {r.primary, r.onPrimary, r.surface, r.onSurface, r.onSurfaceVariant, r.outline, r.outlineVariant,
          r.secondaryContainer, r.onSecondaryContainer, r.surfaceContainerHighest, r.error})
        key += c.name(QColor::HexArgb);
    return key;
}

} // namespace

void followTheme(QWidget *widget, std::function<void(const ThemeRoles &)> apply)
{
    const ThemeRoles roles = ThemeRoles::of(inheritedPalette(widget));
    apply(roles);
    new ThemeFollower(widget, [widget, apply = std::move(apply), applied = rolesKey(roles)]() mutable {
        const ThemeRoles now = ThemeRoles::of(inheritedPalette(widget));
        QString key = rolesKey(now);
        if (key == applied)
            return;
        applied = std::move(key);
        apply(now);
    });
}
