#include "l10n/l10n_plural.h"

L10nPlural::Form L10nPlural::formFor(QStringView localeName, int count)
{
    if (count == 1)
        return Form::One;
    // Plural categories are defined on the absolute value of the count.
    const bool absIsOne = count == -1;
    if (localeName == u"fr")
        return (count == 0 || absIsOne) ? Form::One : Form::Other;
    if (localeName == u"en" || localeName == u"ar")
        return absIsOne ? Form::One : Form::Other;
    return Form::Other;
}
