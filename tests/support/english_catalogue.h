// The English texts, for tests that check what a view or helper writes.
#pragma once

#include "l10n/app_l10n_lookup.h"

inline const AppL10n &english()
{
    static const AppL10n l10n = lookupAppL10n(L10nLocale(u"en"));
    return l10n;
}
