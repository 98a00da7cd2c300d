// Lets std::optional values of these types be columns of data-driven tests. Declared once here:
// a program's test files may be compiled as one unit, where a second declaration is an error.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)
