// Which plural form of a catalogue text a count selects.
#pragma once

#include <QtCore/QStringView>

class L10nPlural {
public:
    enum class Form { One, Other };

    // A count of 1 always takes the "one" form. Any other count takes the form of its
    // cardinal category in the catalogue's language: French puts 0 with 1; English, Wolof,
    // Bambara and Arabic have no other count in "one", and the categories the catalogue
    // has no form for (Arabic "zero", "two", "few", "many"; French "many") use "other".
    static Form formFor(QStringView localeName, int count);
};
