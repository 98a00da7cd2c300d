// Which locales the catalogue supports and which of them the application offers.
#pragma once

#include <QtCore/QList>

#include "l10n/app_l10n.h"
#include "l10n/l10n_locale.h"

// True for the languages the catalogue has an instance for: "ar", "bm", "en", "fr", "wo".
bool isSupported(const L10nLocale &locale);

// The catalogue for the locale's language. Throws std::invalid_argument for any other
// language: callers ask isSupported first, so reaching it is a programming error.
AppL10n lookupAppL10n(const L10nLocale &locale);

// True when the locale's language is one the application offers (French or English).
bool estLocaleOfferte(const L10nLocale &locale);

// The offered locales in order of preference: French, then English.
QList<L10nLocale> offeredLocales();
