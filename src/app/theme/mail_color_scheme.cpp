/*
 * Builds the two fixed colour tables, light and dark, that the theme turns into a palette and a
 * style sheet. Each factory fills a default-constructed struct field by field and returns it by
 * value, so callers share no state. A role added to the struct must be assigned in both, since a
 * forgotten one stays an invalid QColor, which css() in the theme would write as black without any
 * error.
 */
#include "app/theme/mail_color_scheme.h"

namespace {
// Keeps the top byte as alpha, which QColor's constructor from a QRgb would ignore: 0xFF2564CB
// becomes alpha 255, red 37, green 100, blue 203.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}
} // namespace

MailColorScheme MailColorScheme::light()
{
    MailColorScheme s;
    s.primary = argb(0xFF2564CB);
    s.onPrimary = argb(0xFFFFFFFF);
    s.primaryContainer = argb(0xFFEAF1FB);
    s.onPrimaryContainer = argb(0xFF103A6B);
    s.secondary = argb(0xFF2B5CC9);
    s.onSecondary = argb(0xFFFFFFFF);
    s.secondaryContainer = argb(0xFFE3EDFB);
    s.onSecondaryContainer = argb(0xFF12345F);
    s.tertiary = argb(0xFF13A10E);
    s.onTertiary = argb(0xFFFFFFFF);
    s.tertiaryContainer = argb(0xFFDFF6DD);
    s.onTertiaryContainer = argb(0xFF0B5A0B);
    s.error = argb(0xFFC4314B);
    s.onError = argb(0xFFFFFFFF);
    s.errorContainer = argb(0xFFFDE7EA);
    s.onErrorContainer = argb(0xFF6E0A1E);
    s.surface = argb(0xFFFFFFFF);
    s.onSurface = argb(0xFF242424);
    s.surfaceContainerLowest = argb(0xFFFFFFFF);
    s.surfaceContainerLow = argb(0xFFFAFAFA);
    s.surfaceContainer = argb(0xFFF5F5F5);
    s.surfaceContainerHigh = argb(0xFFF0F0F0);
    s.surfaceContainerHighest = argb(0xFFEBEBEB);
    s.onSurfaceVariant = argb(0xFF616161);
    s.outline = argb(0xFFC7C7C7);
    s.outlineVariant = argb(0xFFE0E0E0);
    s.shadow = argb(0xFF000000);
    s.scrim = argb(0xFF000000);
    s.inverseSurface = argb(0xFF2B2B2B);
    s.onInverseSurface = argb(0xFFF5F5F5);
    s.inversePrimary = argb(0xFFAAC7F5);
    s.surfaceTint = argb(0xFF2564CB);
    return s;
}

MailColorScheme MailColorScheme::dark()
{
    MailColorScheme s;
    s.primary = argb(0xFF87B4F5);
    s.onPrimary = argb(0xFF0A2647);
    s.primaryContainer = argb(0xFF1E4884);
    s.onPrimaryContainer = argb(0xFFD6E4FB);
    s.secondary = argb(0xFF9DC0F2);
    s.onSecondary = argb(0xFF0F2A4D);
    s.secondaryContainer = argb(0xFF2A4E85);
    s.onSecondaryContainer = argb(0xFFDCE8FB);
    s.tertiary = argb(0xFF6CCB5F);
    s.onTertiary = argb(0xFF06340A);
    s.tertiaryContainer = argb(0xFF0E5A0E);
    s.onTertiaryContainer = argb(0xFFDFF6DD);
    s.error = argb(0xFFF1707F);
    s.onError = argb(0xFF5A0A18);
    s.errorContainer = argb(0xFF8A1B30);
    s.onErrorContainer = argb(0xFFFDE7EA);
    // The container steps run opposite to the light table: from Lowest to Highest the grey rises
    // from 0x1F to 0x3D here, while there it falls from 0xFF to 0xEB. The surface itself, 0x29,
    // lies between Low and the middle step.
    s.surface = argb(0xFF292929);
    s.onSurface = argb(0xFFF5F5F5);
    s.surfaceContainerLowest = argb(0xFF1F1F1F);
    s.surfaceContainerLow = argb(0xFF242424);
    s.surfaceContainer = argb(0xFF2E2E2E);
    s.surfaceContainerHigh = argb(0xFF333333);
    s.surfaceContainerHighest = argb(0xFF3D3D3D);
    s.onSurfaceVariant = argb(0xFFADADAD);
    s.outline = argb(0xFF5C5C5C);
    s.outlineVariant = argb(0xFF3D3D3D);
    s.shadow = argb(0xFF000000);
    s.scrim = argb(0xFF000000);
    s.inverseSurface = argb(0xFFF5F5F5);
    s.onInverseSurface = argb(0xFF242424);
    s.inversePrimary = argb(0xFF2564CB);
    s.surfaceTint = argb(0xFF9EA2FF);
    return s;
}
