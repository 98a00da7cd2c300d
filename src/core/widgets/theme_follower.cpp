/*
 * Reruns colour-setting code when the theme changes. A ThemeFollower watches its widget for
 * palette events and merges a burst of them into one queued call. followTheme builds on it: it
 * reads the roles from the inherited palette and runs `apply` again only when their key differs
 * from the last one applied. The icon and text helpers go through followTheme, and a themed icon
 * keeps its glyph, size and colour choice in a ThemedIcon owned by the target widget.
 */
#include "core/widgets/theme_follower.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <variant>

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
        // Later palette events find the flag set and add nothing, so five in a row still give one
        // restyle.
        queued_ = true;
        // The follower goes with its widget: a call still queued then is dropped.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the call, so a palette change made within restyle_ queues a further
            // run instead of being missed.
            queued_ = false;
            restyle_();
        });
    }
    // The base returns false, so the widget still gets the event itself.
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
    // Runs before the follower exists, so palette events sent during this first call are not
    // watched; it must also come before `apply` is moved into the lambda.
    apply(roles);
    new ThemeFollower(widget, [widget, apply = std::move(apply), applied = rolesKey(roles)]() mutable {
        const ThemeRoles now = ThemeRoles::of(inheritedPalette(widget));
        QString key = rolesKey(now);
        // This also ends the loop: `apply` may set the widget's own palette and so queue another
        // run, which finds the same key and stops here.
        if (key == applied)
            return;
        applied = std::move(key);
        apply(now);
    });
}

QColor inheritedColor(const QWidget *widget, QPalette::ColorRole role)
{
    return inheritedPalette(widget).color(role);
}

namespace {

using IconInk = std::variant<QColor ThemeRoles::*, QPalette::ColorRole>;

// What a widget's themed icon is drawn from; one per widget, whatever the number of calls.
class ThemedIcon : public QObject {
public:
    ThemedIcon(QWidget *target, QString glyph, int size, IconInk ink)
        : QObject(target), target_(target), glyph_(std::move(glyph)), size_(size), ink_(ink)
    {
        setObjectName(QStringLiteral("rzThemedIcon"));
    }

    void set(QString glyph, int size, IconInk ink)
    {
        glyph_ = std::move(glyph);
        size_ = size;
        ink_ = ink;
        // Draws at once with the current roles; the follower made at the first call reads these
        // same fields at the next theme change.
        apply(ThemeRoles::of(inheritedPalette(target_)));
    }

    void apply(const ThemeRoles &roles) const
    {
        const QColor colour = std::holds_alternative<QPalette::ColorRole>(ink_)
                                  ? inheritedColor(target_, std::get<QPalette::ColorRole>(ink_))
                                  : roles.*std::get<QColor ThemeRoles::*>(ink_);
        const QIcon icon = kit::Icons::icon(glyph_, colour, size_);
        if (auto *button = qobject_cast<QAbstractButton *>(target_))
            button->setIcon(icon);
        else if (auto *label = qobject_cast<QLabel *>(target_))
            label->setPixmap(icon.pixmap(size_, size_));
    }

private:
    QWidget *target_;
    QString glyph_;
    int size_;
    IconInk ink_;
};

void setThemedIconWith(QWidget *target, const QString &glyph, int size, IconInk ink)
{
    // The name is this file's alone: what carries it is a ThemedIcon.
    auto *icon = static_cast<ThemedIcon *>(
        target->findChild<QObject *>(QStringLiteral("rzThemedIcon"), Qt::FindDirectChildrenOnly));
    // Already followed: another followTheme here would leave two followers drawing on one widget.
    if (icon) {
        icon->set(glyph, size, ink);
        return;
    }
    // `target` owns both the icon and the follower that holds this raw pointer. The constructor
    // draws nothing; followTheme does so at once.
    icon = new ThemedIcon(target, glyph, size, ink);
    followTheme(target, [icon](const ThemeRoles &roles) { icon->apply(roles); });
}

} // namespace

void setThemedIcon(QWidget *target, const QString &glyph, int size, QColor ThemeRoles::*role)
{
    setThemedIconWith(target, glyph, size, role);
}

void setThemedIcon(QWidget *target, const QString &glyph, int size, QPalette::ColorRole role)
{
    setThemedIconWith(target, glyph, size, role);
}

void setThemedTextColor(QWidget *widget, QColor ThemeRoles::*role)
{
    followTheme(widget, [widget, role](const ThemeRoles &roles) {
        // Starts from the widget's present palette so that its other roles are kept.
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, roles.*role);
        p.setColor(QPalette::Text, roles.*role);
        widget->setPalette(p);
    });
}
