#include "app/theme/mail_theme.h"

#include <QGuiApplication>

QPalette MailTheme::light()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xF5, 0xF6, 0xF8));
    p.setColor(QPalette::WindowText, QColor(0x1B, 0x1C, 0x1F));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xEE, 0xF0, 0xF3));
    p.setColor(QPalette::Text, QColor(0x1B, 0x1C, 0x1F));
    p.setColor(QPalette::PlaceholderText, QColor(0x5F, 0x63, 0x68));
    p.setColor(QPalette::Button, QColor(0xEE, 0xF0, 0xF3));
    p.setColor(QPalette::ButtonText, QColor(0x1B, 0x1C, 0x1F));
    p.setColor(QPalette::Highlight, QColor(0x0F, 0x6C, 0xBD));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x0F, 0x6C, 0xBD));
    return p;
}

QPalette MailTheme::dark()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x1F, 0x1F, 0x23));
    p.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xEA));
    p.setColor(QPalette::Base, QColor(0x29, 0x29, 0x2E));
    p.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x36));
    p.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xEA));
    p.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA3, 0xA8));
    p.setColor(QPalette::Button, QColor(0x30, 0x30, 0x36));
    p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xEA));
    p.setColor(QPalette::Highlight, QColor(0x47, 0x9E, 0xF5));
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x12));
    p.setColor(QPalette::Link, QColor(0x47, 0x9E, 0xF5));
    return p;
}

QPalette MailTheme::forMode(const QString &themeMode)
{
    if (themeMode == QLatin1String("light"))
        return light();
    if (themeMode == QLatin1String("dark"))
        return dark();
    // Qt 6.4 has no colour-scheme hint: judge the platform's own window colour, read
    // before the application installs a palette of its own.
    static const bool systemDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return systemDark ? dark() : light();
}
