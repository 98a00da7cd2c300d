// Inserts parameter values into a catalogue text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <initializer_list>

class L10nPlaceholders {
public:
    // Trivially destructible, so the many generated calls that build these stay small.
    struct Arg {
        constexpr Arg(QStringView name, QStringView text) : name(name), text(text) {}
        constexpr Arg(QStringView name, int number) : name(name), number(number), isNumber(true) {}
        QStringView name;
        QStringView text;
        int number = 0;
        bool isNumber = false; // inserted as plain decimal digits
    };

    // Replaces every "{name}" of `text` whose name is one of `args` by that value. The text
    // is read once from left to right and values are never read again, so a value holding
    // "{x}" or "%1" stays as it is. A placeholder may appear several times; braces around
    // any other name are kept.
    static QString fill(QStringView text, std::initializer_list<Arg> args);
};
