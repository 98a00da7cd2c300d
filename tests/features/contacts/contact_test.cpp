/*
 * Checks the Contact value type by itself, with no server involved. JSON goes in through
 * Contact::fromJson, and the tests look at the fields it filled, at the request body that
 * toRequestJson builds from them, and at derived texts such as label, subtitle and name parts.
 * Table-driven tests come in pairs: the _data slot fills named columns, and its partner fetches
 * them by those same names for one row at a time. Every test builds its own contacts, so the tests
 * share no state and can run in any order.
 */
#include "features/account/domain/contact.h"
#include "kit/json/json_type_error.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse comes back as an empty object, not as an error. Literals passed here
// must therefore be well formed, or the case ends up testing a missing id.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The body is compared byte for byte, so key order and the absence of spaces both count. It holds
// 23 keys: the address, 21 nulls and the favorite flag. The adjacent raw literals are joined into
// one string.
const QByteArray kAllNullBody
    = R"({"emailAddress":"a@x.test","displayName":null,"firstName":null,"lastName":null,"phoneWork":null,)"
      R"("category":null,"company":null,"jobTitle":null,"department":null,"officeLocation":null,)"
      R"("companyPhonetic":null,"addressType":null,"addressStreet":null,"addressCity":null,"addressRegion":null,)"
      R"("addressCountry":null,"addressPostcode":null,"birthday":null,"anniversary":null,"partnerName":null,)"
      R"("website":null,"notes":null,"favorite":false})";

} // namespace

// Private slots are found through the meta-object, which is why the moc output is included at the
// end of this source file. A slot whose name ends in _data is run before its partner to supply
// rows and does not count as a test itself.
class ContactTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsDefaults()
    {
        // A null address is read as an empty text and an unknown key is ignored; neither makes the
        // reading fail.
        const Contact c = Contact::fromJson(json(R"({"id":"c1","emailAddress":null,"extra":[1]})"));
        QCOMPARE(c.id, QStringLiteral("c1"));
        QVERIFY(c.emailAddress.isEmpty());
        Contact expected;
        expected.id = QStringLiteral("c1");
        QVERIFY(c == expected);
        // Equality with a default-built Contact shows only that both sides agree. This pins the
        // default itself to false.
        QVERIFY(!c.favorite);
    }

    // Apart from the two rows about the id, each row has a valid id, so the named field is the one
    // thing that can cause the exception.
    void readingFailsOnWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no id") << QByteArray(R"({"emailAddress":"a@x.test"})");
        QTest::newRow("numeric id") << QByteArray(R"({"id":3})");
        QTest::newRow("number for a text") << QByteArray(R"({"id":"c","company":5})");
        // The string "true" is not converted to a boolean.
        QTest::newRow("text for the boolean") << QByteArray(R"({"id":"c","favorite":"true"})");
        // The same digits are accepted as a date when they come as a string, as the "compact" row
        // further down shows. As a JSON number they are refused.
        QTest::newRow("number for a date") << QByteArray(R"({"id":"c","birthday":19850704})");
        QTest::newRow("address as a number") << QByteArray(R"({"id":"c","emailAddress":1})");
    }
    void readingFailsOnWrongTypes()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Contact::fromJson(json(text.constData())));
    }

    // Text that cannot be read as a date becomes an absent date, unlike a wrong JSON type, which
    // throws. What can be read is always sent back in the dashed form.
    void datesRoundTrip_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("sentBack"); // empty = null
        QTest::newRow("dashed") << "1985-07-04"
                                << "1985-07-04";
        QTest::newRow("compact") << "19850704"
                                 << "1985-07-04";
        QTest::newRow("blanks around") << "  1985-07-04 "
                                       << "1985-07-04";
        QTest::newRow("day first is absent") << "04/07/1985"
                                             << "";
        // 23:30 at two hours behind UTC is 01:30 UTC on the next day, so 30 June is sent back as 1
        // July.
        QTest::newRow("zoned date-time gives its UTC date") << "2020-06-30T23:30:00-02:00"
                                                            << "2020-07-01";
        QTest::newRow("UTC instant") << "2020-06-30T23:30:00Z"
                                     << "2020-06-30";
        // Without a zone there is nothing to convert, so the date part is taken as written.
        QTest::newRow("local date-time keeps its date") << "2020-06-30T23:30:00"
                                                        << "2020-06-30";
        // The year has to keep its four digits when written: 987 goes out as 0987.
        QTest::newRow("year below 1000 padded") << "0987-03-09"
                                                << "0987-03-09";
        // 2023 is not a leap year. The date is dropped, not moved on to 1 March.
        QTest::newRow("impossible day") << "2023-02-29"
                                        << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    // Puts the given text in as the anniversary, reads the contact, writes it out again and looks
    // at the same key in the request body.
    void datesRoundTrip()
    {
        QFETCH(QString, given);
        QFETCH(QString, sentBack);
        QJsonObject o{{QStringLiteral("id"), QStringLiteral("c")}, {QStringLiteral("anniversary"), given}};
        const Contact c = Contact::fromJson(o);
        const QJsonObject body = c.toRequestJson().toQJson().toObject();
        // A missing key would give an undefined value, for which isNull() is false. This branch
        // therefore also proves that the key is still sent, with an explicit null.
        if (sentBack.isEmpty())
            QVERIFY(body.value(QStringLiteral("anniversary")).isNull());
        else
            QCOMPARE(body.value(QStringLiteral("anniversary")).toString(), sentBack);
    }

    void addressOnlyCardSendsTwentyThreeKeysInOrder()
    {
        Contact c;
        c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        QCOMPARE(c.toRequestJson().toJson(), kAllNullBody);
    }

    void textsAreTrimmedOnReadAndSentAsHeld()
    {
        // The doubled backslashes leave the escapes for the JSON parser to decode. The no-break
        // space after Acme is trimmed like a blank, and a display name made of a byte order mark
        // and a blank trims down to nothing, so it is read as absent.
        const Contact read = Contact::fromJson(
            json("{\"id\":\"c\",\"company\":\"  Acme \\u00a0\",\"displayName\":\"\\ufeff "
                 "\",\"emailAddress\":\" a \"}"));
        QCOMPARE(kit::rawForWire(read.company), std::optional(QStringLiteral("Acme")));
        QVERIFY(!read.displayName);
        QCOMPARE(read.emailAddress.rawForWire(), QStringLiteral(" a ")); // the address is not trimmed
        QCOMPARE(read.addressToWrite(), QStringLiteral("a"));
        // Trimming belongs to reading. A value set directly on the contact is written with its
        // blanks intact.
        Contact held;
        held.notes = kit::OutsideText(QStringLiteral("  spaced "));
        QCOMPARE(held.toRequestJson().toQJson().toObject().value(QStringLiteral("notes")).toString(),
                 QStringLiteral("  spaced "));
    }

    // The label is the display name, or the address when that name is absent or blank. The
    // subtitle joins title and company, or takes whichever is filled. With neither, it falls back
    // to the address, but only if the label is not already showing it; that is why "nothing" has
    // no subtitle and "name only" has one.
    void labelAndSubtitle_data()
    {
        QTest::addColumn<QString>("displayName"); // "-" = absent
        QTest::addColumn<QString>("jobTitle");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subtitle"); // "-" = none
        QTest::newRow("nothing") << "-"
                                 << "-"
                                 << "-"
                                 << "a@x.test"
                                 << "-";
        QTest::newRow("blank name") << "  "
                                    << "-"
                                    << "-"
                                    << "a@x.test"
                                    << "-";
        QTest::newRow("name only") << "Ann"
                                   << "-"
                                   << "-"
                                   << "Ann"
                                   << "a@x.test";
        // Blank names are skipped, but a name that has content is shown with its surrounding
        // blanks.
        QTest::newRow("name untrimmed") << " Ann "
                                        << "-"
                                        << "-"
                                        << " Ann "
                                        << "a@x.test";
        QTest::newRow("title and company") << "Ann"
                                           << "CEO"
                                           << "Acme"
                                           << "Ann"
                                           << "CEO \u2014 Acme";
        QTest::newRow("company alone") << "-"
                                       << "-"
                                       << "Acme"
                                       << "a@x.test"
                                       << "Acme";
        // A blank title must not leave a dash in front of the company.
        QTest::newRow("blank title ignored") << "-"
                                             << " "
                                             << "Acme"
                                             << "a@x.test"
                                             << "Acme";
    }
    void labelAndSubtitle()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, jobTitle);
        QFETCH(QString, company);
        QFETCH(QString, label);
        QFETCH(QString, subtitle);
        // Turns the "-" marker into an absent value. An empty or blank string stays a present
        // value, which the blank rows depend on. The expected subtitle passes through it too.
        const auto opt = [](const QString &s) {
            return s == u"-" ? std::optional<QString>() : std::optional(s);
        };
        Contact c;
        c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        c.displayName = kit::outsideText(opt(displayName));
        c.jobTitle = kit::outsideText(opt(jobTitle));
        c.company = kit::outsideText(opt(company));
        QCOMPARE(c.label().rawForWire(), label);
        QCOMPARE(kit::rawForWire(c.subtitle()), opt(subtitle));
    }

    // withCategory returns a changed copy and leaves the contact it is called on alone.
    void categoryCopy()
    {
        Contact c;
        c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        c.category = kit::OutsideText(QStringLiteral("Red"));
        c.company = kit::OutsideText(QStringLiteral("Acme"));
        const Contact blue = c.withCategory(QStringLiteral("Blue"));
        QCOMPARE(kit::rawForWire(blue.category), std::optional(QStringLiteral("Blue")));
        QCOMPARE(blue.company, c.company);
        const Contact cleared = c.withCategory(std::nullopt);
        QVERIFY(!cleared.category);
        // Clearing the category and setting it back must give a contact equal to the original,
        // which shows that the other compared fields survive both copies and that c itself still
        // says Red.
        QCOMPARE(cleared.withCategory(QStringLiteral("Red")), c);
    }

    // The names an editor shows: the card's own, else its display name cut at the first blank,
    // each as it came (its bidi controls kept, for a save untouched to send them back).
    void nameParts_data()
    {
        QTest::addColumn<QString>("displayName"); // "-" = absent
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("three words") << "Alpha Beta Gamma"
                                     << "-"
                                     << "-"
                                     << "Alpha"
                                     << "Beta Gamma";
        QTest::newRow("one word") << "Alpha"
                                  << "-"
                                  << "-"
                                  << "Alpha"
                                  << "";
        // Outer blanks go, and so does the whole run between the words, so the last name starts at
        // its first letter.
        QTest::newRow("blanks around") << "  Alpha   Beta "
                                       << "-"
                                       << "-"
                                       << "Alpha"
                                       << "Beta";
        QTest::newRow("nothing") << "-"
                                 << "-"
                                 << "-"
                                 << ""
                                 << "";
        // U+202E is the right-to-left override. The escape takes exactly four hex digits, so the
        // "e" after it belongs to the name.
        QTest::newRow("an override kept") << "Ann\u202Eeiv Lee"
                                          << "-"
                                          << "-"
                                          << "Ann\u202Eeiv"
                                          << "Lee";
        // One name part of its own is enough to stop the display name being split: the first name
        // stays empty and does not become Alpha.
        QTest::newRow("the card's own last name alone") << "Alpha Beta"
                                                        << "-"
                                                        << "Lee"
                                                        << ""
                                                        << "Lee";
    }
    void nameParts()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        const auto opt = [](const QString &s) {
            return s == u"-" ? std::optional<kit::OutsideText>() : std::optional(kit::OutsideText(s));
        };
        Contact c;
        c.displayName = opt(displayName);
        c.firstName = opt(firstName);
        c.lastName = opt(lastName);
        const QPair<kit::OutsideText, kit::OutsideText> parts = c.nameParts();
        // QTEST compares with the column of that name in the current row, so the expected values
        // need no QFETCH.
        QTEST(parts.first.rawForWire(), "first");
        QTEST(parts.second.rawForWire(), "last");
    }
};

RZ_TEST_CLASS(ContactTest)
#include "contact_test.moc"
