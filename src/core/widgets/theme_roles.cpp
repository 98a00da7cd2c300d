#include "core/widgets/theme_roles.h"

namespace {

std::function<ThemeRoles()> &source()
{
    static std::function<ThemeRoles()> s;
    return s;
}

QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

ThemeRoles ThemeRoles::of(const QPalette &palette)
{
    return source() ? source()() : derived(palette);
}

ThemeRoles ThemeRoles::derived(const QPalette &palette)
{
    ThemeRoles roles;
    roles.error = QColor(0xBA, 0x1A, 0x1A);
    roles.primaryContainer = withAlpha(palette.color(QPalette::Highlight), 0.16);
    roles.onPrimaryContainer = palette.color(QPalette::Highlight);
    roles.tertiary = palette.color(QPalette::Highlight);
    roles.outlineVariant = palette.color(QPalette::Midlight);
    roles.surfaceContainerHighest = palette.color(QPalette::AlternateBase);
    roles.warning = kWarning;
    return roles;
}

void ThemeRoles::setSource(std::function<ThemeRoles()> s)
{
    source() = std::move(s);
}
