/*
 * Fills the list's colour set from a QPalette: eight roles are read from it directly, the other
 * seven come from the installed theme source or, without one, from blends of colours already read.
 * The source sits in one process-wide slot and is called afresh for each colour set, so replacing
 * it affects only sets built afterwards.
 */
#include "features/messages/presentation/list/message_list_colors.h"

namespace {

MessageListColors::ThemeSource &themeSource()
{
    static MessageListColors::ThemeSource source;
    return source;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

void MessageListColors::setThemeSource(ThemeSource source)
{
    themeSource() = std::move(source);
}

MessageListColors MessageListColors::from(const QPalette &palette)
{
    MessageListColors c;
    c.primary = palette.color(QPalette::Highlight);
    c.onPrimary = palette.color(QPalette::HighlightedText);
    c.surface = palette.color(QPalette::Base);
    c.onSurface = palette.color(QPalette::Text);
    c.surfaceContainerLow = palette.color(QPalette::AlternateBase);
    c.muted = palette.color(QPalette::PlaceholderText);
    c.outline = palette.color(QPalette::Mid);
    c.outlineVariant = palette.color(QPalette::Midlight);
    // An empty std::function tests false, so installing one brings the blends back.
    if (const ThemeSource &source = themeSource()) {
        const ThemeRoles roles = source();
        c.primaryContainer = roles.primaryContainer;
        c.secondaryContainer = roles.secondaryContainer;
        c.onSecondaryContainer = roles.onSecondaryContainer;
        c.tertiary = roles.tertiary;
        c.error = roles.error;
        c.surfaceContainer = roles.surfaceContainer;
        c.surfaceContainerHighest = roles.surfaceContainerHighest;
        return c;
    }
    // These read surface, primary, muted and onSurface, which must be set before this point.
    c.primaryContainer = mix(c.surface, c.primary, 0.25);
    c.secondaryContainer = mix(c.surface, c.muted, 0.2);
    c.onSecondaryContainer = c.onSurface;
    c.tertiary = mix(c.primary, c.onSurface, 0.4);
    c.error = palette.color(QPalette::Active, QPalette::Link);
    c.surfaceContainer = mix(c.surface, c.onSurface, 0.06);
    c.surfaceContainerHighest = mix(c.surface, c.onSurface, 0.12);
    return c;
}
