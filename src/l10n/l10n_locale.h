// A locale as the catalogue sees it: a language code with an optional script and region.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

class L10nLocale {
public:
    L10nLocale() = default;
    // `languageCode` is taken as it stands apart from the replacement of deprecated codes
    // ("iw" becomes "he").
    explicit L10nLocale(QStringView languageCode, QStringView scriptCode = {}, QStringView countryCode = {});

    // Reads a locale name of the system ("fr-CA", "fr_CA", "zh-Hant-TW", "de_DE.UTF-8"): the
    // first subtag is the language (lower-cased), a four-letter subtag the script, a
    // two-letter or three-digit subtag the region; anything else is ignored.
    static L10nLocale fromName(QStringView name);

    // The current code for a deprecated language code, else the code itself.
    static QString canonicalLanguageCode(QStringView code);

    const QString &languageCode() const { return languageCode_; }
    const QString &scriptCode() const { return scriptCode_; }
    const QString &countryCode() const { return countryCode_; }

    // Language, script and region joined by underscores, leaving out the absent ones.
    QString toString() const;

    friend bool operator==(const L10nLocale &, const L10nLocale &) = default;

private:
    QString languageCode_;
    QString scriptCode_;
    QString countryCode_;
};
