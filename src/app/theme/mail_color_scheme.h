// The colour roles of one look (light or dark). Other views refer to these roles by name,
// for example the error-container pair of the access-policy banner.
#pragma once

#include <QColor>

struct MailColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    static MailColorScheme light();
    static MailColorScheme dark();

    bool operator==(const MailColorScheme &other) const = default;
};
