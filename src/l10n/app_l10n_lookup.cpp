/*
 * Matches locales by language code alone, so a region plays no part in the choice. isSupported()
 * and lookupAppL10n() must list the same languages, or a locale that passes the test could still
 * throw.
 */
#include "l10n/app_l10n_lookup.h"

#include <stdexcept>

bool isSupported(const L10nLocale &locale)
{
    const QString &code = locale.languageCode();
    return code == u"ar" || code == u"bm" || code == u"en" || code == u"fr" || code == u"wo";
}

AppL10n lookupAppL10n(const L10nLocale &locale)
{
    const QString &code = locale.languageCode();
    if (code == u"ar")
        return AppL10nAr();
    if (code == u"bm")
        return AppL10nBm();
    if (code == u"en")
        return AppL10nEn();
    if (code == u"fr")
        return AppL10nFr();
    if (code == u"wo")
        return AppL10nWo();
    const QString message = QStringLiteral("AppL10n.delegate failed to load unsupported locale \"%1\". "
                                           "This is most likely a mistake in the configuration of the "
                                           "catalogue generator.")
                                .arg(locale.toString());
    throw std::invalid_argument(message.toStdString());
}

bool estLocaleOfferte(const L10nLocale &locale)
{
    const QList<L10nLocale> offered = offeredLocales();
    return std::any_of(offered.begin(), offered.end(),
                       [&](const L10nLocale &o) { return o.languageCode() == locale.languageCode(); });
}

QList<L10nLocale> offeredLocales()
{
    // Each entry needs a branch in lookupAppL10n(), since L10n looks up its choice without asking
    // isSupported(). The list must not be empty: L10n falls back on its first entry when nothing
    // matches.
    return {L10nLocale(u"fr"), L10nLocale(u"en")};
}
