// The colour roles views paint with. The palette carries the basic ones (primary, surface,
// text, outline); the others (error, containers, tertiary...) have no place in a QPalette.
// The application's theme gives those; until it does (tests, a view shown alone) they are
// derived from the palette.
#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

struct ThemeRoles {
    // Read from the palette given to of(), whatever the source.
    QColor primary;          // Highlight
    QColor onPrimary;        // HighlightedText
    QColor surface;          // Base
    QColor onSurface;        // Text
    QColor onSurfaceVariant; // PlaceholderText: muted texts and icons
    QColor outline;          // Mid

    // Given by the theme.
    QColor error;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor outlineVariant;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHighest;
    // Links on a white canvas (a mail body kept on paper in the dark look): the light look's
    // link colour, whatever the look.
    QColor linkOnPaper;
    // The "nearly full" level of gauges: the same orange in both looks.
    QColor warning;

    static inline const QColor kWarning = QColor(0xF5, 0x7C, 0x00);

    // The theme's roles when it gave them, else derived(); the palette's own roles always
    // come from `palette`, so a widget with a palette of its own keeps it.
    static ThemeRoles of(const QPalette &palette);
    static ThemeRoles derived(const QPalette &palette);
    static void setSource(std::function<ThemeRoles()> source);
};
