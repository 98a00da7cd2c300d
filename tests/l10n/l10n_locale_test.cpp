// Locale names, the supported and offered languages, and the choice of the display language.
#include <QtTest/QtTest>

#include <stdexcept>

#include "l10n/app_l10n_lookup.h"
#include "l10n/l10n.h"
#include "l10n/l10n_locale.h"
#include "support/test_group.h"

// Checks the path from a raw locale name to the texts on screen. L10nLocale::fromName parses a
// name, isSupported and estLocaleOfferte judge the parsed locale, and lookupAppL10n returns its
// catalogue or throws. L10n combines a setting with the system languages, supplied by a callable,
// to pick the display language, and emits changed() when that language changes. Tables drive most
// of the checks; changesAreAnnounced instead follows one object through a fixed sequence, where a
// step starts from the language the previous one left, so its steps cannot be reordered freely.
class L10nLocaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromName_data();
    void fromName();
    void isSupportedAndOffered_data();
    void isSupportedAndOffered();
    void lookup_data();
    void lookup();
    void lookupFailure_data();
    void lookupFailure();
    void offeredOrder();
    void choice_data();
    void choice();
    void changesAreAnnounced();
};

void L10nLocaleTest::fromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("text");
    // Hyphen and underscore are both accepted as separators, and toString() writes the underscore
    // form, so "fr-CA" and "fr_CA" become the same locale.
    QTest::newRow("bcp47") << "fr-CA"
                           << "fr"
                           << ""
                           << "CA"
                           << "fr_CA";
    QTest::newRow("posix") << "fr_CA"
                           << "fr"
                           << ""
                           << "CA"
                           << "fr_CA";
    QTest::newRow("bare") << "wo"
                          << "wo"
                          << ""
                          << ""
                          << "wo";
    QTest::newRow("script") << "zh-Hant-TW"
                            << "zh"
                            << "Hant"
                            << "TW"
                            << "zh_Hant_TW";
    // The letter case is normalised per part: "latn" becomes "Latn", while the "upper-case
    // language" row turns "FR" into "fr" and "be" into "BE".
    QTest::newRow("script case") << "sr-latn"
                                 << "sr"
                                 << "Latn"
                                 << ""
                                 << "sr_Latn";
    QTest::newRow("numeric region") << "es-419"
                                    << "es"
                                    << ""
                                    << "419"
                                    << "es_419";
    // The encoding after the dot and the modifier after the at sign are dropped, so
    // "de_DE.UTF-8@euro" keeps just "de" and "DE"; the hyphen inside "UTF-8" must not split off
    // another part.
    QTest::newRow("encoding and modifier") << "de_DE.UTF-8@euro"
                                           << "de"
                                           << ""
                                           << "DE"
                                           << "de_DE";
    QTest::newRow("variant ignored") << "en-US-posix"
                                     << "en"
                                     << ""
                                     << "US"
                                     << "en_US";
    QTest::newRow("upper-case language") << "FR-be"
                                         << "fr"
                                         << ""
                                         << "BE"
                                         << "fr_BE";
    // Superseded language codes are replaced while parsing, so later checks see the current code:
    // "iw" becomes "he" with its region kept.
    QTest::newRow("iw") << "iw-IL"
                        << "he"
                        << ""
                        << "IL"
                        << "he_IL";
    QTest::newRow("in") << "in"
                        << "id"
                        << ""
                        << ""
                        << "id";
    QTest::newRow("ji") << "ji"
                        << "yi"
                        << ""
                        << ""
                        << "yi";
    QTest::newRow("jw") << "jw"
                        << "jv"
                        << ""
                        << ""
                        << "jv";
    QTest::newRow("mo") << "mo"
                        << "ro"
                        << ""
                        << ""
                        << "ro";
    QTest::newRow("three letters") << "drw"
                                   << "prs"
                                   << ""
                                   << ""
                                   << "prs";
    QTest::newRow("current code kept") << "he"
                                       << "he"
                                       << ""
                                       << ""
                                       << "he";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ""
                           << "";
}

void L10nLocaleTest::fromName()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, region);
    QFETCH(QString, text);
    const L10nLocale locale = L10nLocale::fromName(name);
    QCOMPARE(locale.languageCode(), language);
    QCOMPARE(locale.scriptCode(), script);
    QCOMPARE(locale.countryCode(), region);
    QCOMPARE(locale.toString(), text);
}

void L10nLocaleTest::isSupportedAndOffered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("offered");
    // Supported is the wider set and offered the narrower one. Wolof, Bambara and Arabic are
    // supported but not offered, whereas French and English are both. The region plays no part in
    // these rows: "fr-BE" is judged as French.
    QTest::newRow("Wolof of Senegal") << "wo-SN" << true << false;
    QTest::newRow("Bambara") << "bm" << true << false;
    QTest::newRow("Arabic of Egypt") << "ar-EG" << true << false;
    QTest::newRow("German") << "de" << false << false;
    QTest::newRow("French of Belgium") << "fr-BE" << true << true;
    QTest::newRow("English of Britain") << "en-GB" << true << true;
    QTest::newRow("Hebrew, old code") << "iw" << false << false;
}

void L10nLocaleTest::isSupportedAndOffered()
{
    QFETCH(QString, name);
    QFETCH(bool, supported);
    QFETCH(bool, offered);
    const L10nLocale locale = L10nLocale::fromName(name);
    QCOMPARE(isSupported(locale), supported);
    QCOMPARE(estLocaleOfferte(locale), offered);
}

void L10nLocaleTest::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("home");
    // The region is ignored when choosing the catalogue, and localeName() reports the catalogue's
    // own name: "fr_CA" finds "fr". For "wo_SN" the name is "wo" while the home label is the
    // French "Accueil".
    QTest::newRow("fr_CA") << "fr_CA"
                           << "fr"
                           << "Accueil";
    QTest::newRow("en_US") << "en_US"
                           << "en"
                           << "Home";
    QTest::newRow("wo_SN") << "wo_SN"
                           << "wo"
                           << "Accueil";
    QTest::newRow("bm") << "bm"
                        << "bm"
                        << "Accueil";
    QTest::newRow("ar_EG") << "ar_EG"
                           << "ar"
                           << "Accueil";
}

void L10nLocaleTest::lookup()
{
    QFETCH(QString, name);
    QFETCH(QString, localeName);
    QFETCH(QString, home);
    const AppL10n l10n = lookupAppL10n(L10nLocale::fromName(name));
    QCOMPARE(l10n.localeName(), localeName);
    QCOMPARE(l10n.ribbonHome(), home);
}

void L10nLocaleTest::lookupFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    // The message quotes the parsed locale and not the name given, so "iw" shows up as "he" and
    // "zh-Hant-TW" as "zh_Hant_TW".
    QTest::newRow("iw checks he") << "iw"
                                  << "\"he\"";
    QTest::newRow("region kept") << "de_DE"
                                 << "\"de_DE\"";
    QTest::newRow("script kept") << "zh-Hant-TW"
                                 << "\"zh_Hant_TW\"";
}

void L10nLocaleTest::lookupFailure()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    try {
        lookupAppL10n(L10nLocale::fromName(name));
        // Reached when nothing was thrown. An exception of a type unrelated to
        // std::invalid_argument is not caught below and fails the test as well.
        QFAIL("an unsupported locale was loaded");
    } catch (const std::invalid_argument &e) {
        const QString message = QString::fromUtf8(e.what());
        const QString prefix = QStringLiteral("AppL10n.delegate failed to load unsupported locale %1. ")
                                   .arg(quoted);
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        QVERIFY(message.contains(u"catalogue generator"));
    }
}

void L10nLocaleTest::offeredOrder()
{
    const QList<L10nLocale> offered = offeredLocales();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(0).toString(), QStringLiteral("fr"));
    QCOMPARE(offered.at(1).toString(), QStringLiteral("en"));
}

void L10nLocaleTest::choice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en on a French system") << "en" << QStringList{"fr-FR"} << "en";
    QTest::newRow("fr on an English system") << "fr" << QStringList{"en-US"} << "fr";
    // The system list is walked in order until an offered language turns up: "de-DE" is passed
    // over, and "en-GB" gives "en" without its region. With no match, as for German then Italian,
    // the result is "fr".
    QTest::newRow("system, German then English") << "system" << QStringList{"de-DE", "en-GB"} << "en";
    QTest::newRow("system, German then Italian") << "system" << QStringList{"de-DE", "it-IT"} << "fr";
    QTest::newRow("system fr_CA") << "system" << QStringList{"fr_CA"} << "fr";
    QTest::newRow("system en_US") << "system" << QStringList{"en_US"} << "en";
    QTest::newRow("first match wins") << "system" << QStringList{"fr-BE", "en-US"} << "fr";
    QTest::newRow("script and region") << "system" << QStringList{"zh-Hant-TW", "en-GB"} << "en";
    QTest::newRow("no system languages") << "system" << QStringList{} << "fr";
    QTest::newRow("absent setting") << "" << QStringList{"en-US"} << "en";
    // A supported but unoffered language counts as no choice: "wo" falls back to the system list,
    // here "en-US", giving "en". The same holds for an empty setting, an unknown one and "fr_CA",
    // which is not a bare code.
    QTest::newRow("wo follows the system") << "wo" << QStringList{"en-US"} << "en";
    QTest::newRow("wo, unmatched system") << "wo" << QStringList{"de"} << "fr";
    QTest::newRow("unknown setting") << "de" << QStringList{"en"} << "en";
    QTest::newRow("setting must be a bare code") << "fr_CA" << QStringList{"en"} << "en";
    QTest::newRow("system wo only") << "system" << QStringList{"wo-SN"} << "fr";
}

void L10nLocaleTest::choice()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, system);
    QFETCH(QString, expected);
    L10n l10n([system] { return system; });
    l10n.setDisplayLanguage(setting);
    QCOMPARE(l10n.locale().toString(), expected);
    QCOMPARE(l10n.current().localeName(), expected);
    // The static functions must reach the same answer as the object, so a difference between the
    // two paths shows up on the row where it occurs.
    QCOMPARE(L10n::chooseLocale(L10n::localeFromSetting(setting), system).toString(), expected);
}

// Views re-read their texts on changed(): it comes once per change of language, and not
// for a setting or system change that keeps the language.
void L10nLocaleTest::changesAreAnnounced()
{
    QStringList system{"de-DE", "en-GB"};
    // The callable captures system by reference so that later assignments stand for a change of
    // the system languages; system is declared first and so outlives l10n.
    L10n l10n([&system] { return system; });
    QCOMPARE(l10n.current().localeName(), QStringLiteral("en"));
    // The spy is attached after construction, so counting starts from "en", found through "en-GB"
    // because German is not offered.
    QSignalSpy spy(&l10n, &L10n::changed);

    l10n.setDisplayLanguage(QStringLiteral("en"));
    QCOMPARE(spy.count(), 0);
    l10n.setDisplayLanguage(QStringLiteral("fr"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(l10n.current().ribbonHome(), QStringLiteral("Accueil"));

    l10n.setDisplayLanguage(QStringLiteral("system"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(l10n.current().ribbonHome(), QStringLiteral("Home"));

    system = QStringList{"it-IT"};
    QCOMPARE(spy.count(), 2); // read only when asked
    // The new list takes effect at this call: Italian is not offered, so the choice moves from
    // "en" to the fallback "fr" and the third signal comes.
    l10n.refreshSystemLanguages();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(l10n.current().localeName(), QStringLiteral("fr"));

    system = QStringList{"fr-CA"};
    l10n.refreshSystemLanguages();
    QCOMPARE(spy.count(), 3);

    // The system saying its languages changed is enough: nobody has to ask.
    system = QStringList{"en-US"};
    QEvent localeChange(QEvent::LocaleChange);
    // sendEvent() delivers the event before it returns, so the count can be checked at once
    // without an event loop. It needs an existing application object, since instance() is null
    // otherwise.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &localeChange);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(l10n.current().localeName(), QStringLiteral("en"));
}

RZ_TEST_CLASS(L10nLocaleTest)
#include "l10n_locale_test.moc"
