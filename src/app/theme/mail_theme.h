// The light and dark palettes of the application.
#pragma once

#include <QPalette>

class MailTheme {
public:
    static QPalette light();
    static QPalette dark();
    // "light" and "dark" choose; anything else follows the operating system.
    static QPalette forMode(const QString &themeMode);
};
