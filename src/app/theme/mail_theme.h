// The program's two looks, light and dark, built by one builder from a brightness: a fixed
// colour scheme, the QPalette made from it and a generated style sheet for the component
// styles (flat, thin outline borders, small radii, 44 px high buttons).
//
// Views choose a component style through properties the style sheet knows:
//   QPushButton  "variant": "filled", "outlined" (also the default), "text"
//   QFrame       "role":    "card", "chip", "topBar", "bottomSheet", "divider",
//                          "dividerVertical"
//   QLabel       "role":    "topBarTitle", "errorBanner", "infoBanner"
//   QLineEdit    "error":   true while the field is in error
// Roles a QPalette has no place for (error containers, outline variants...) are read from
// MailTheme::current().colors().
#pragma once

#include "app/theme/mail_color_scheme.h"

#include <QPalette>
#include <QString>

class MailTheme {
public:
    enum class Brightness { light, dark };

    // The standard animation time: dialog entrance, theme change, banner colour.
    static constexpr int kAnimationMs = 200;

    static const MailTheme &light();
    static const MailTheme &dark();
    // "light" and "dark" choose; anything else follows the operating system.
    static const MailTheme &forSetting(const QString &themeMode);
    // The palette of forSetting(themeMode). Once a theme is in use, the application's style
    // sheet follows every application palette that is one of the two themes' palettes.
    static QPalette forMode(const QString &themeMode);
    // The theme whose palette the application uses now (light when it uses neither).
    static const MailTheme &current();
    // Puts the theme's palette and style sheet on the application.
    static void apply(const MailTheme &theme);
    // Applies forSetting(themeMode) and keeps the setting: with "system", a change of the
    // platform's theme (QEvent::ThemeChange) is followed.
    static void applySetting(const QString &themeMode);
    // Judges the system's brightness again and re-applies a "system" setting (called on a
    // platform theme change).
    static void followSystemChange();

    Brightness brightness() const { return brightness_; }
    const MailColorScheme &colors() const { return colors_; }
    // Icons are drawn in this colour.
    QColor iconColor() const;
    QPalette palette() const;
    QString styleSheet() const;

    // Lets every view's ThemeRoles take the roles a QPalette has no place for (containers,
    // error, tertiary...) from the current theme.
    static void provideThemeRoles();

private:
    explicit MailTheme(Brightness brightness);
    static void followApplicationPalette();

    Brightness brightness_;
    MailColorScheme colors_;
    QPalette palette_;
    QString styleSheet_;
};
