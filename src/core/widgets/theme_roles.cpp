/*
 * Puts together the colour roles for a palette: from the registered source when there is one, else
 * by derivation. Either way the six palette-backed roles are written from the palette passed in.
 * The source is one function shared by the whole process and is called anew on each of(), so
 * nothing is cached.
 */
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

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Alpha is not mixed: the result is opaque. With t at 0.2, channels of 255 and 100 give 224.
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

void takePaletteRoles(ThemeRoles &roles, const QPalette &palette)
{
    roles.primary = palette.color(QPalette::Highlight);
    roles.onPrimary = palette.color(QPalette::HighlightedText);
    roles.surface = palette.color(QPalette::Base);
    roles.onSurface = palette.color(QPalette::Text);
    roles.onSurfaceVariant = palette.color(QPalette::PlaceholderText);
    roles.outline = palette.color(QPalette::Mid);
}

} // namespace

ThemeRoles ThemeRoles::of(const QPalette &palette)
{
    // A source must not call of() itself, which would recurse without end.
    ThemeRoles roles = source() ? source()() : derived(palette);
    // Comes last, to overwrite whatever the source put in these six roles.
    takePaletteRoles(roles, palette);
    return roles;
}

ThemeRoles ThemeRoles::derived(const QPalette &palette)
{
    ThemeRoles roles;
    // Filled first, since the mixes below read surface, onSurface and onSurfaceVariant.
    takePaletteRoles(roles, palette);
    roles.error = QColor(0xBA, 0x1A, 0x1A);
    roles.primaryContainer = withAlpha(palette.color(QPalette::Highlight), 0.16);
    roles.onPrimaryContainer = palette.color(QPalette::Highlight);
    roles.secondaryContainer = mix(roles.surface, roles.onSurfaceVariant, 0.2);
    roles.onSecondaryContainer = roles.onSurface;
    roles.tertiary = palette.color(QPalette::Highlight);
    roles.outlineVariant = palette.color(QPalette::Midlight);
    roles.surfaceContainerLow = palette.color(QPalette::AlternateBase);
    roles.surfaceContainer = mix(roles.surface, roles.onSurface, 0.06);
    roles.surfaceContainerHighest = palette.color(QPalette::AlternateBase);
    // A light palette's own link reads on white; a dark one's is too pale for it.
    roles.linkOnPaper = palette.color(QPalette::Base).lightness() >= 128 ? palette.color(QPalette::Link)
                                                                         : QColor(0x25, 0x64, 0xCB);
    roles.warning = kWarning;
    return roles;
}

void ThemeRoles::setSource(std::function<ThemeRoles()> s)
{
    // An empty function brings back the derived roles. Nothing here tells widgets to repaint.
    source() = std::move(s);
}
