// The colour roles the message list paints with. The palette carries most of them; the
// roles it has no place for (containers, error, tertiary) come from the theme through a
// source the application installs at start.
#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

struct MessageListColors {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor error;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHighest;
    QColor muted; // on-surface-variant
    QColor outline;
    QColor outlineVariant;

    // The theme's roles that a palette lacks, for the palette in use.
    struct ThemeRoles {
        QColor primaryContainer;
        QColor secondaryContainer;
        QColor onSecondaryContainer;
        QColor tertiary;
        QColor error;
        QColor surfaceContainer;
        QColor surfaceContainerHighest;
    };
    using ThemeSource = std::function<ThemeRoles()>;
    static void setThemeSource(ThemeSource source);

    // Without a theme source the missing roles are mixed from the palette.
    static MessageListColors from(const QPalette &palette);
};
