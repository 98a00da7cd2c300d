// Sets the system's language for the rest of the program, the way a desktop's language change
// reaches the application: through the environment and the application's locale-change event,
// so catalogues kept for the whole process follow it too.
#pragma once

#include <QCoreApplication>
#include <QEvent>

inline void useSystemLanguage(const char *language)
{
    qputenv("LANGUAGE", language);
    QEvent changed(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
}
