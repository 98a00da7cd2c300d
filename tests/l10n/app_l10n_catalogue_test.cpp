// The generated catalogue against its data, plus the plural and placeholder rules.
#include <QtTest/QtTest>

#include "l10n/app_l10n.h"
#include "l10n/app_l10n_probe.h"
#include "l10n/l10n_placeholders.h"
#include "l10n/l10n_plural.h"
#include "support/test_group.h"

namespace {

// A file that cannot be opened or parsed ends the run through qFatal, which aborts the process
// rather than failing one row. Callers therefore chain straight into the returned document with no
// check for null.
QJsonDocument readJson(const QString &name)
{
    QFile file(QStringLiteral(RZ_L10N_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(file.fileName()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("%s: %s", qPrintable(name), qPrintable(error.errorString()));
    return doc;
}

// The catalogue as the data files describe it, read independently of the generator.
struct Data {
    QList<QJsonObject> keys;                          // declarations, in order
    QHash<QString, QHash<QString, QJsonValue>> texts; // language -> key -> text or {one, other}

    Data()
    {
        const QJsonObject own = readJson(QStringLiteral("own_texts.json")).object();
        // Declarations from keys.json come first and those of own_texts.json after them. The order
        // is part of the check: everyKeyGivesItsDataText pairs declaration i with call i, so
        // swapping the two loops would compare unrelated keys.
        for (const QJsonValue &k : readJson(QStringLiteral("keys.json")).array())
            keys.append(k.toObject());
        for (const QJsonValue &k : own.value(u"keys").toArray())
            keys.append(k.toObject());
        for (const char *language : {"en", "fr"}) {
            const QString lang = QString::fromLatin1(language);
            QHash<QString, QJsonValue> &t = texts[lang];
            const QJsonObject extracted = readJson(QStringLiteral("app_%1.json").arg(lang)).object();
            for (auto it = extracted.begin(); it != extracted.end(); ++it)
                t.insert(it.key(), it.value());
            // The own texts go in second, and insert() replaces an existing value, so for a key
            // present in both files the own text would win here silently. The generator refuses
            // such data, as the "text given twice" row of its test shows.
            const QJsonObject mine = own.value(lang).toObject();
            for (auto it = mine.begin(); it != mine.end(); ++it)
                t.insert(it.key(), it.value());
        }
    }
};

const Data &data()
{
    // The function-local static reads the files on the first call and keeps the result for the
    // rest of the process, so the fifteen rows of everyKeyGivesItsDataText share one parse.
    static const Data d;
    return d;
}

// The form the catalogue rules say a count selects, written out independently.
bool takesOneForm(const QString &localeName, int count)
{
    // Count 0 is singular in French alone: ("fr", 0) gives true, while ("wo", 0) gives false
    // although that catalogue shows French text. Negative counts take the other form, so ("fr",
    // -5) gives false.
    return count == 1 || (localeName == u"fr" && count == 0);
}

} // namespace

// Two kinds of check complement one another: everyKeyGivesItsDataText and catalogueShape walk the
// whole list returned by callEveryAppL10nKey, while the other slots pin chosen texts and rules to
// literals. Qt Test runs a slot once per row of its _data partner. The text tables call the
// catalogue while their rows are built, and their test slots merely compare two columns.
class AppL10nCatalogueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyGivesItsDataText_data();
    void everyKeyGivesItsDataText();
    void catalogueShape();
    void exactTexts_data();
    void exactTexts();
    void plural_data();
    void plural();
    void pluralFormFor_data();
    void pluralFormFor();
    void parameterisedTexts_data();
    void parameterisedTexts();
    void fill_data();
    void fill();
    void copiesKeepTheirLocale();
};

void AppL10nCatalogueTest::everyKeyGivesItsDataText_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<int>("count");
    for (const char *name : {"en", "fr", "wo", "bm", "ar"}) {
        // The three counts are enough to reach both forms in the five locales: 1 is singular
        // throughout, 2 is not, and 0 separates "fr" from the other four.
        for (int count : {0, 1, 2})
            QTest::addRow("%s count %d", name, count) << QString::fromLatin1(name) << count;
    }
}

// Every key exists in every catalogue, is non-empty, takes the parameters its declaration
// lists, inserts each of them, and returns exactly the text of the data (the French text
// for the French, Wolof, Bambara and Arabic catalogues).
void AppL10nCatalogueTest::everyKeyGivesItsDataText()
{
    QFETCH(QString, localeName);
    QFETCH(int, count);
    const std::map<QString, AppL10n> catalogues{{"en", AppL10nEn()},
                                                {"fr", AppL10nFr()},
                                                {"wo", AppL10nWo()},
                                                {"bm", AppL10nBm()},
                                                {"ar", AppL10nAr()}};
    const AppL10n &l10n = catalogues.at(localeName);
    QCOMPARE(l10n.localeName(), localeName);
    const QString textLanguage = localeName == u"en" ? QStringLiteral("en") : QStringLiteral("fr");

    const QList<AppL10nKeyCall> calls = callEveryAppL10nKey(l10n, count);
    // Must come before the loop: a failed QCOMPARE leaves the function, and without equal sizes
    // keys.at(i) below could run past its end.
    QCOMPARE(calls.size(), data().keys.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const AppL10nKeyCall &call = calls.at(i);
        const QJsonObject &decl = data().keys.at(i);
        QCOMPARE(call.key, decl.value(u"key").toString());
        // Position alone would not reveal a key declared twice in the data and generated twice,
        // since both lists would still agree.
        QVERIFY2(!seen.contains(call.key), qPrintable(call.key));
        seen.insert(call.key);

        const QJsonArray params = decl.value(u"params").toArray();
        QCOMPARE(call.params.size(), params.size());
        for (qsizetype p = 0; p < params.size(); ++p) {
            QCOMPARE(call.params.at(p).name, params.at(p)[u"name"].toString());
            QCOMPARE(call.params.at(p).isInt, params.at(p)[u"type"].toString() == u"int");
        }
        QCOMPARE(call.pluralSelector, decl.value(u"plural").toString());

        // value() falls back to an empty table or an undefined QJsonValue when a language or key
        // is absent. isString() then fails for a simple text, and a plural one gives an empty
        // string that the QVERIFY2 on expected catches.
        const QJsonValue text = data().texts.value(textLanguage).value(call.key);
        QString expected;
        if (call.pluralSelector.isEmpty()) {
            QVERIFY2(text.isString(), qPrintable(call.key));
            expected = text.toString();
        } else {
            // The form follows the catalogue's locale, not the language of its text: at count 0,
            // "wo" reads "other" from the French data where "fr" reads "one".
            expected = text[takesOneForm(localeName, count) ? u"one" : u"other"].toString();
        }
        QVERIFY2(!expected.isEmpty(), qPrintable(call.key));
        for (const AppL10nKeyCall::Param &p : call.params) {
            // The placeholder must still be present when its parameter's turn comes. replace()
            // then fills every occurrence, which covers a name used twice. Since parameters are
            // filled one after another, the values from the probe must not contain the placeholder
            // of a later parameter.
            QVERIFY2(expected.contains(u'{' + p.name + u'}'), qPrintable(call.key + u' ' + p.name));
            expected.replace(u'{' + p.name + u'}', p.value);
        }
        QVERIFY2(!call.text.isEmpty(), qPrintable(call.key));
        // QVERIFY2 with a built message names the key, which a plain QCOMPARE in a loop over the
        // catalogue would not. The three-argument arg() substitutes in one pass, so a "%1" inside
        // a text is left alone.
        QVERIFY2(call.text == expected,
                 qPrintable(QStringLiteral("%1: \"%2\" != \"%3\"").arg(call.key, call.text, expected)));
    }
}

// The catalogue's known size: a lost or duplicated key changes these counts.
void AppL10nCatalogueTest::catalogueShape()
{
    const QList<AppL10nKeyCall> calls = callEveryAppL10nKey(AppL10nEn(), 2);
    int fixed = 0, parameterised = 0, plural = 0;
    QMap<qsizetype, int> byParamCount;
    for (const AppL10nKeyCall &call : calls) {
        // Plural is tested first, so a plural key with parameters counts as plural and not as
        // parameterised. The parameter tally below is separate and includes plural keys as well.
        if (!call.pluralSelector.isEmpty())
            ++plural;
        else if (call.params.isEmpty())
            ++fixed;
        else
            ++parameterised;
        if (!call.params.isEmpty())
            ++byParamCount[call.params.size()];
    }
    QCOMPARE(calls.size(), 1268);
    QCOMPARE(fixed, 1104);
    QCOMPARE(parameterised, 145);
    QCOMPARE(plural, 19);
    // The figures tie together: 1104 + 145 + 19 = 1268, and 134 + 25 + 3 + 2 = 164 = 145 + 19, so
    // the 19 plural keys each take at least one parameter. Adding a key means updating the total,
    // its kind and, if it has parameters, its bucket.
    const QMap<qsizetype, int> expected{{1, 134}, {2, 25}, {3, 3}, {4, 2}};
    QCOMPARE(byParamCount, expected);
}

void AppL10nCatalogueTest::exactTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const AppL10nEn en;
    const AppL10nFr fr;
    QTest::newRow("title en") << en.appTitle() << "RezadAzed";
    QTest::newRow("title ar") << AppL10nAr().appTitle() << "RezadAzed";
    QTest::newRow("line break and leading space") << en.ribbonAttachMultiline() << "Attach\n a file";
    QTest::newRow("line break fr") << fr.ribbonAttachMultiline() << "Joindre\nun fichier";
    QTest::newRow("trailing space") << en.addAccountSessionIdLabel() << "Session ID: ";
    QTest::newRow("leading space kept")
        << fr.historyImportBudgetToday(QStringLiteral("12"), QStringLiteral("500"))
        << " (12 / 500 Mo aujourd'hui)";
    QTest::newRow("straight quotes") << en.templatesDeleteConfirm(QStringLiteral("Weekly"))
                                     << "Delete \"Weekly\"?";
    QTest::newRow("guillemets") << fr.templatesDeleteConfirm(QStringLiteral("Hebdo"))
                                << "Supprimer « Hebdo » ?";
    QTest::newRow("unaccented french")
        << fr.messageListBulkTrashed(2) << "2 messages deplaces vers la corbeille.";
    QTest::newRow("own text en") << en.composeToHint() << "recipient@example.com";
    QTest::newRow("own text fr") << fr.composeToHint() << "destinataire@example.com";
}

void AppL10nCatalogueTest::exactTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void AppL10nCatalogueTest::plural_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const AppL10nEn en;
    const AppL10nFr fr;
    const AppL10nWo wo;
    QTest::newRow("fr 0") << fr.messageListBulkTrashed(0) << "0 message deplace vers la corbeille.";
    QTest::newRow("fr 1") << fr.messageListBulkTrashed(1) << "1 message deplace vers la corbeille.";
    QTest::newRow("fr 2") << fr.messageListBulkTrashed(2) << "2 messages deplaces vers la corbeille.";
    QTest::newRow("en 0") << en.messageListBulkTrashed(0) << "0 messages moved to the trash.";
    QTest::newRow("en 1") << en.messageListBulkTrashed(1) << "1 message moved to the trash.";
    QTest::newRow("en 2") << en.messageListBulkTrashed(2) << "2 messages moved to the trash.";
    QTest::newRow("wo 0") << wo.messageListBulkTrashed(0) << "0 messages deplaces vers la corbeille.";
    QTest::newRow("wo 1") << wo.messageListBulkTrashed(1) << "1 message deplace vers la corbeille.";
    QTest::newRow("wo 2") << wo.messageListBulkTrashed(2) << "2 messages deplaces vers la corbeille.";
    QTest::newRow("bm 0") << AppL10nBm().messageListBulkTrashed(0)
                          << "0 messages deplaces vers la corbeille.";
    QTest::newRow("ar 2 has no form of its own")
        << AppL10nAr().messageListBulkTrashed(2) << "2 messages deplaces vers la corbeille.";
    QTest::newRow("fr million") << fr.messageListBulkTrashed(1000000)
                                << "1000000 messages deplaces vers la corbeille.";
    QTest::newRow("fr negative") << fr.messageListBulkTrashed(-5)
                                 << "-5 messages deplaces vers la corbeille.";
    QTest::newRow("en forms equal 1") << en.messageListSelectedCount(1) << "1 selected";
    QTest::newRow("en forms equal 5") << en.messageListSelectedCount(5) << "5 selected";
    // The selecting count is the second argument here. Count 1 picks "1 message could not be
    // processed.", while the inner call has already chosen its own form for 3, giving "3 messages
    // archived."
    QTest::newRow("selector after a text, en 1")
        << en.messageListBulkPartial(en.messageListBulkArchived(3), 1)
        << "3 messages archived. 1 message could not be processed.";
    QTest::newRow("selector after a text, en 2")
        << en.messageListBulkPartial(en.messageListBulkArchived(1), 2)
        << "1 message archived. 2 messages could not be processed.";
    QTest::newRow("selector after a text, fr 0")
        << fr.messageListBulkPartial(fr.messageListBulkArchived(4), 0)
        << "4 messages archives. 0 message n'a pas pu être traité.";
    QTest::newRow("plural with a second parameter")
        << fr.messageListBulkMoved(3, QStringLiteral("Projets")) << "3 messages deplaces vers Projets.";
}

void AppL10nCatalogueTest::plural()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void AppL10nCatalogueTest::pluralFormFor_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("one");
    QTest::newRow("fr 0") << "fr" << 0 << true;
    QTest::newRow("fr 1") << "fr" << 1 << true;
    QTest::newRow("fr 2") << "fr" << 2 << false;
    QTest::newRow("fr million") << "fr" << 1000000 << false;
    QTest::newRow("en 0") << "en" << 0 << false;
    QTest::newRow("en 1") << "en" << 1 << true;
    QTest::newRow("wo 0") << "wo" << 0 << false;
    QTest::newRow("wo 1") << "wo" << 1 << true;
    QTest::newRow("bm 0") << "bm" << 0 << false;
    QTest::newRow("ar 0") << "ar" << 0 << false;
    QTest::newRow("ar 2") << "ar" << 2 << false;
    QTest::newRow("ar 11") << "ar" << 11 << false;
    QTest::newRow("unknown 1") << "xx" << 1 << true;
    QTest::newRow("unknown 0") << "xx" << 0 << false;
    // The lowest int has no positive counterpart, so code taking the absolute value of the count
    // would overflow on this row.
    QTest::newRow("fr min int") << "fr" << std::numeric_limits<int>::min() << false;
}

void AppL10nCatalogueTest::pluralFormFor()
{
    QFETCH(QString, localeName);
    QFETCH(int, count);
    QFETCH(bool, one);
    QCOMPARE(L10nPlural::formFor(localeName, count) == L10nPlural::Form::One, one);
}

void AppL10nCatalogueTest::parameterisedTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const AppL10nEn en;
    const AppL10nFr fr;
    // With two zeros, an exchange of the second and fourth counts would not show in this row;
    // "plain digits", with 12345, -2, 0 and 7, has four different values and covers it.
    QTest::newRow("four counts in order en")
        << en.mailImportReport(3, 0, 1, 0)
        << "3 message(s) imported, 0 replaced, 1 already present, 0 failed.";
    QTest::newRow("four counts in order fr")
        << fr.mailImportReport(3, 0, 1, 0)
        << "3 message(s) importé(s), 0 remplacé(s), 1 déjà présent(s), 0 en échec.";
    QTest::newRow("plain digits") << en.mailImportReport(12345, -2, 0, 7)
                                  << "12345 message(s) imported, -2 replaced, 0 already present, 7 failed.";
    QTest::newRow("doubled placeholder")
        << en.addAccountOAuthUnavailable(QStringLiteral("Gmail"))
        << "Sign-in with Gmail is not available on this server: no Gmail application is registered there. "
           "Ask your administrator to declare it, or connect this account with an app password below.";
    QTest::newRow("two texts in order")
        << en.handoffSavedTo(QStringLiteral("a.pdf"), QStringLiteral("Downloads"))
        << "“a.pdf” was saved to Downloads.";
    QTest::newRow("value holding a placeholder")
        << en.handoffSavedTo(QStringLiteral("{folder}"), QStringLiteral("Downloads"))
        << "“{folder}” was saved to Downloads.";
    // An inserted value must not be scanned again. Filling {folder} first and {count} after it
    // would turn the value into "%1 2", and a chain of QString::arg calls would react to the "%1".
    QTest::newRow("value holding a numbered marker")
        << fr.messageListBulkMoved(2, QStringLiteral("%1 {count}")) << "2 messages deplaces vers %1 {count}.";
    QTest::newRow("empty value") << en.ribbonBlockTitle(QString()) << "Block ?";
}

void AppL10nCatalogueTest::parameterisedTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void AppL10nCatalogueTest::fill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no placeholder") << "plain"
                                    << "plain";
    QTest::newRow("twice") << "{a} and {a}"
                           << "A and A";
    // {a} gives "A" and {b} gives "B{a}", whose {a} stays as it is because it came from an
    // argument.
    QTest::newRow("adjacent") << "{a}{b}"
                              << "AB{a}";
    QTest::newRow("unknown name kept") << "{c} {a}"
                                       << "{c} A";
    QTest::newRow("unclosed brace kept") << "{a} {b"
                                         << "A {b";
    // The first brace opens no known name and is kept; the search then has to resume at the very
    // next character to find {a}. Jumping to the closing brace instead would leave "{{a}}".
    QTest::newRow("brace inside a name") << "{{a}}"
                                         << "{A}";
    QTest::newRow("empty braces") << "{}"
                                  << "{}";
}

// Arguments: a = "A", b = "B{a}" (a value that must not be filled again).
void AppL10nCatalogueTest::fill()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(L10nPlaceholders::fill(text, {{u"a", QStringLiteral("A")}, {u"b", QStringLiteral("B{a}")}}),
             expected);
}

void AppL10nCatalogueTest::copiesKeepTheirLocale()
{
    AppL10n l10n = AppL10nWo();
    QCOMPARE(l10n.localeName(), QStringLiteral("wo"));
    QCOMPARE(l10n.ribbonHome(), AppL10nFr().ribbonHome());
    // Assignment must replace the locale and the texts together: the variable goes from "wo" with
    // French texts to "en" with "Home".
    l10n = AppL10nEn();
    QCOMPARE(l10n.localeName(), QStringLiteral("en"));
    QCOMPARE(l10n.ribbonHome(), QStringLiteral("Home"));
}

RZ_TEST_CLASS(AppL10nCatalogueTest)
#include "app_l10n_catalogue_test.moc"
