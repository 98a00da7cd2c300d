// The colour roles that feature views need and a QPalette has no place for (error, primary
// container, tertiary...). The application's theme gives them; until it does (tests, a view
// shown alone) they are derived from the palette.
#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

struct ThemeRoles {
    QColor error;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor tertiary;
    QColor outlineVariant;
    QColor surfaceContainerHighest;
    // The "nearly full" level of gauges: the same orange in both looks.
    QColor warning;

    static inline const QColor kWarning = QColor(0xF5, 0x7C, 0x00);

    // The theme's roles when it gave them, else derived().
    static ThemeRoles of(const QPalette &palette);
    static ThemeRoles derived(const QPalette &palette);
    static void setSource(std::function<ThemeRoles()> source);
};
