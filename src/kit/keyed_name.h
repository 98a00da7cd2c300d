// A widget or action that stands for one of the server's things (a folder, an account, a
// message, an event, an address) gets a fixed object name, and the thing's id goes in a
// property beside it. An object name is read by style sheet selectors and by the code that finds
// widgets; a value from outside reaching it could match or break a selector, and makes names
// nobody can list. scripts/check-object-names.sh refuses an object name built from a run-time
// value anywhere else.
#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>

#include <cstddef>

namespace kit {

// The name is one of our own literals: a QString does not turn into a QLatin1StringView by
// itself, so a run-time text cannot be passed by mistake.
inline void setKeyedName(QObject *object, QLatin1StringView fixedName, const char *property,
                         const QString &value)
{
    object->setObjectName(fixedName);
    object->setProperty(property, value);
}

template<std::size_t N>
void setKeyedName(QObject *object, const char (&fixedName)[N], const char *property, const QString &value)
{
    setKeyedName(object, QLatin1StringView(fixedName, qsizetype(N - 1)), property, value);
}

} // namespace kit
