/*
 * Checks the text form of contact cards in both directions: writing a contact out, reading cards
 * back, and counting cards that cannot be read. Most tests are table-driven: a _data slot fills
 * rows, and the slot of the same name runs once per row. Expected card text is compared whole, so
 * line order and CRLF endings count. Decoded contacts are judged by a predicate stored in the row,
 * by a golden JSON file, or by equality with the contact that was encoded.
 */
#include "features/account/domain/vcard.h"
#include "support/test_group.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

namespace {

Contact withAddress(std::function<void(Contact &)> fill = {})
{
    Contact c;
    c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
    if (fill)
        fill(c);
    return c;
}

// join puts CRLF only between items, so the last line needs its own. An encoded card ends with a
// line break, and without it the comparison would fail.
QString lines(const QStringList &list)
{
    return list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A file that cannot be opened yields the text "missing <name>" instead of an empty array. That
// text is not JSON, so the isArray check in the golden test stops there.
QByteArray readFile(const QString &name)
{
    QFile file(QStringLiteral(RZ_GOLDEN_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing ") + name.toUtf8();
}

// Keeps the order of the list. The golden file therefore depends on the field names and values
// that toRequestJson produces, and changing that method can break the decoding test too.
QJsonArray asJson(const QList<Contact> &contacts)
{
    QJsonArray out;
    for (const Contact &c : contacts)
        out.append(c.toRequestJson().toQJson());
    return out;
}

using Check = std::function<bool(const QList<Contact> &)>;

// A card's text as it came, to compare with what the file held.
QString raw(const kit::OutsideText &text)
{
    return text.rawForWire();
}
// An absent text stays an empty optional. Comparing an empty optional with a literal is simply
// false, so a predicate on a missing field fails without dereferencing anything.
std::optional<QString> raw(const std::optional<kit::OutsideText> &text)
{
    return kit::rawForWire(text);
}

} // namespace

// Lets QTest carry these types in addColumn and QFETCH. The macro must stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Contact)
Q_DECLARE_METATYPE(Check)

class VCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encoding_data()
    {
        QTest::addColumn<Contact>("contact");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a@x.test\r\n");
        // With no display name, FN takes the address. N is still written with its five empty
        // components, hence four semicolons.
        QTest::newRow("address only: six lines")
            << withAddress()
            << lines({"BEGIN:VCARD", "VERSION:3.0", "FN:a@x.test", "N:;;;;",
                      "EMAIL;TYPE=INTERNET,WORK:a@x.test", "END:VCARD"});
        // An unescaped semicolon would split the name, making "Smith, Jr" the given name. FN stays
        // the address here: a last name alone does not replace it.
        QTest::newRow("escapes in the name")
            << withAddress([](Contact &c) { c.lastName = kit::OutsideText(QStringLiteral("Doe;Smith, Jr")); })
            << lines({"BEGIN:VCARD", "VERSION:3.0", "FN:a@x.test", "N:Doe\\;Smith\\, Jr;;;;",
                      "EMAIL;TYPE=INTERNET,WORK:a@x.test", "END:VCARD"});
        // LF, CRLF and a lone CR each become one \n escape. CRLF must count as a single break, or
        // "three" and "four" would end up two lines apart. The backslash in the note is doubled so
        // that it cannot be read as the start of an escape.
        QTest::newRow("note lines and backslash")
            << withAddress([](Contact &c) {
                   c.notes = kit::OutsideText(QStringLiteral("one\ntwo\\three\r\nfour\rfive"));
               })
            << head.left(0)
                   + lines({"BEGIN:VCARD", "VERSION:3.0", "FN:a@x.test", "N:;;;;",
                            "EMAIL;TYPE=INTERNET,WORK:a@x.test", "NOTE:one\\ntwo\\\\three\\nfour\\nfive",
                            "END:VCARD"});
        // The separator is written even when the department is missing.
        QTest::newRow("company without department")
            << withAddress([](Contact &c) { c.company = kit::OutsideText(QStringLiteral("Acme")); })
            << lines({"BEGIN:VCARD", "VERSION:3.0", "FN:a@x.test", "N:;;;;",
                      "EMAIL;TYPE=INTERNET,WORK:a@x.test", "ORG:Acme;", "END:VCARD"});
        // The leading semicolon holds the empty company's place, so that a reader does not take
        // "Sales" for the company.
        QTest::newRow("department alone")
            << withAddress([](Contact &c) { c.department = kit::OutsideText(QStringLiteral("Sales")); })
            << lines({"BEGIN:VCARD", "VERSION:3.0", "FN:a@x.test", "N:;;;;",
                      "EMAIL;TYPE=INTERNET,WORK:a@x.test", "ORG:;Sales", "END:VCARD"});
        // ADR has seven positional components and the city is the fourth, so three semicolons
        // precede it and three follow.
        QTest::newRow("city only") << withAddress(
            [](Contact &c) { c.addressCity = kit::OutsideText(QStringLiteral("Lyon")); })
                                   << lines({"BEGIN:VCARD", "VERSION:3.0", "FN:a@x.test", "N:;;;;",
                                             "EMAIL;TYPE=INTERNET,WORK:a@x.test", "ADR;TYPE=WORK:;;;Lyon;;;",
                                             "END:VCARD"});
        QTest::newRow("every mapped field, in order")
            << withAddress([](Contact &c) {
                   c.displayName = kit::OutsideText(QStringLiteral("Ann Lee"));
                   c.firstName = kit::OutsideText(QStringLiteral("Ann"));
                   c.lastName = kit::OutsideText(QStringLiteral("Lee"));
                   c.phoneWork = kit::OutsideText(QStringLiteral("+33 1"));
                   c.company = kit::OutsideText(QStringLiteral("Acme"));
                   c.department = kit::OutsideText(QStringLiteral("R&D"));
                   c.jobTitle = kit::OutsideText(QStringLiteral("CTO"));
                   c.addressStreet = kit::OutsideText(QStringLiteral("1 rue A"));
                   c.addressCity = kit::OutsideText(QStringLiteral("Paris"));
                   c.addressRegion = kit::OutsideText(QStringLiteral("IDF"));
                   c.addressPostcode = kit::OutsideText(QStringLiteral("75001"));
                   c.addressCountry = kit::OutsideText(QStringLiteral("France"));
                   // A year below 1000 shows the padding: 987 must come out as 0987, with month
                   // and day on two digits.
                   c.birthday = QDate(987, 3, 9);
                   c.website = kit::OutsideText(QStringLiteral("https://x.test:8080/a"));
                   c.notes = kit::OutsideText(QStringLiteral("hi"));
                   c.category = kit::OutsideText(QStringLiteral("VIP"));
                   c.anniversary = QDate(2000, 1, 1); // never written
                   // Like the anniversary, this has no line in the expected card.
                   c.partnerName = kit::OutsideText(QStringLiteral("Bo"));
               })
            << lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann Lee", "N:Lee;Ann;;;",
                      "EMAIL;TYPE=INTERNET,WORK:a@x.test", "TEL;TYPE=WORK,VOICE:+33 1", "ORG:Acme;R&D",
                      "TITLE:CTO", "ADR;TYPE=WORK:;;1 rue A;Paris;IDF;75001;France", "BDAY:0987-03-09",
                      "URL:https://x.test:8080/a", "NOTE:hi", "CATEGORIES:VIP", "END:VCARD"});
    }
    void encoding()
    {
        QFETCH(Contact, contact);
        QFETCH(QString, expected);
        QCOMPARE(VCard::encode(contact), expected);
    }

    // Cards are joined with nothing between them, since each already ends in CRLF. An empty list
    // gives an empty string, not a stray line break.
    void encodeAllConcatenates()
    {
        const Contact a = withAddress();
        const Contact b = withAddress(
            [](Contact &c) { c.emailAddress = kit::OutsideText(QStringLiteral("b@x.test")); });
        QCOMPARE(VCard::encodeAll({a, b}), VCard::encode(a) + VCard::encode(b));
        QCOMPARE(VCard::encodeAll({}), QString());
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Check>("check");
        // The size is tested first because first() may not be called on an empty list. The
        // predicate is captured by value: it runs later, after this slot has returned.
        const auto one = [](std::function<bool(const Contact &)> f) -> Check {
            return [f](const QList<Contact> &l) { return l.size() == 1 && f(l.first()); };
        };
        const auto count = [](int n) -> Check {
            return [n](const QList<Contact> &l) { return l.size() == n; };
        };
        // Property names and the VCARD value match in any case, and a parameter such as type=work
        // does not hide the EMAIL property.
        QTest::newRow("LF-only ends and lower case")
            << "begin:vcard\nversion:3.0\nfn:Ann\nemail;type=work:a@x.test\nend:vcard\n"
            << one([](const Contact &c) {
                   return raw(c.emailAddress) == u"a@x.test" && raw(c.displayName) == u"Ann";
               });
        // Unfolding removes the line break and exactly one blank or tab. The second line has two
        // blanks and keeps one, giving "first second"; the third has a single tab, so "third" is
        // attached directly.
        QTest::newRow("folded note joined without the blank")
            << "BEGIN:VCARD\r\nEMAIL:a@x.test\r\nNOTE:first\r\n  second\r\n\tthird\r\nEND:VCARD\r\n"
            << one([](const Contact &c) { return raw(c.notes) == u"first secondthird"; });
        // The mark has to go before the first line is compared, or BEGIN would not be recognised.
        // The text also ends without a line break, so END must count at the very end.
        QTest::newRow("byte-order mark before BEGIN")
            << "\ufeffBEGIN:VCARD\r\nEMAIL:a@x.test\r\nEND:VCARD" << count(1);
        QTest::newRow("first EMAIL wins")
            << "BEGIN:VCARD\nEMAIL:first@x.test\nEMAIL:second@x.test\nEND:VCARD"
            << one([](const Contact &c) { return raw(c.emailAddress) == u"first@x.test"; });
        // The prefix item1. is kept as part of the name, so the card has no address and gives no
        // contact.
        QTest::newRow("a grouped EMAIL is another property")
            << "BEGIN:VCARD\nitem1.EMAIL:a@x.test\nEND:VCARD" << count(0);
        // The display name is built as given name then family name, the reverse of their order in
        // N.
        QTest::newRow("N without FN")
            << "BEGIN:VCARD\nN:Lee;Ann;;;\nEMAIL:a@x.test\nEND:VCARD" << one([](const Contact &c) {
                   return raw(c.displayName) == u"Ann Lee" && raw(c.label()) == u"Ann Lee";
               });
        QTest::newRow("neither FN nor N")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nEND:VCARD" << one([](const Contact &c) {
                   return raw(c.displayName) == u"" && raw(c.label()) == u"a@x.test";
               });
        // The value starts after the first colon; the later ones, in the scheme and before the
        // port, belong to it.
        QTest::newRow("URL keeps its colons")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nURL:https://x.test:8080/p\nEND:VCARD"
            << one([](const Contact &c) { return raw(c.website) == u"https://x.test:8080/p"; });
        QTest::newRow("second card without EMAIL")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nEND:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD" << count(1);
        QTest::newRow("no BEGIN") << "EMAIL:a@x.test\nEND:VCARD" << count(0);
        QTest::newRow("card without END dropped")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nBEGIN:VCARD\nEMAIL:b@x.test\nEND:VCARD"
            << one([](const Contact &c) { return raw(c.emailAddress) == u"b@x.test"; });
        QTest::newRow("BDAY ISO") << "BEGIN:VCARD\nEMAIL:a@x.test\nBDAY:1990-02-15\nEND:VCARD"
                                  << one([](const Contact &c) { return c.birthday == QDate(1990, 2, 15); });
        QTest::newRow("BDAY compact")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nBDAY:19900215\nEND:VCARD"
            << one([](const Contact &c) { return c.birthday == QDate(1990, 2, 15); });
        // An unreadable birthday leaves the field unset, but the contact is kept.
        QTest::newRow("BDAY not a date") << "BEGIN:VCARD\nEMAIL:a@x.test\nBDAY:15/02/1990\nEND:VCARD"
                                         << one([](const Contact &c) { return !c.birthday; });
        // The components are read by position: box and ext are passed over, and the empty region
        // leaves its field unset instead of shifting the postcode.
        QTest::newRow("ADR postcode before country")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nADR;TYPE=WORK:box;ext;1 rue A;Paris;;75001;France\nEND:VCARD"
            << one([](const Contact &c) {
                   return raw(c.addressStreet) == u"1 rue A" && raw(c.addressCity) == u"Paris"
                          && !c.addressRegion && raw(c.addressPostcode) == u"75001"
                          && raw(c.addressCountry) == u"France";
               });
        // Components must be split before escapes are undone. The other way round, A;B;Dept,X
        // would give company A and department B.
        QTest::newRow("escaped semicolon stays in its component")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nORG:A\\;B;Dept\\,X\nEND:VCARD" << one([](const Contact &c) {
                   return raw(c.company) == u"A;B" && raw(c.department) == u"Dept,X";
               });
        QTest::newRow("lines without a name or colon skipped")
            << "BEGIN:VCARD\n:odd\nnocolon\nEMAIL:a@x.test\nEND:VCARD" << count(1);
        QTest::newRow("backslash N is not a line feed")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nNOTE:C:\\\\new\\Nfolder\\\nEND:VCARD"
            << one([](const Contact &c) { return raw(c.notes) == u"C:\\new\\Nfolder\\"; });
        // The first line starts with a blank but has nothing to be joined to; the reader must cope
        // without looking before the start.
        QTest::newRow("continuation with no previous line") << " EMAIL:a@x.test" << count(0);
        // A value of one blank counts as no address, so the card is passed over.
        QTest::newRow("empty EMAIL value") << "BEGIN:VCARD\nEMAIL: \nEND:VCARD" << count(0);
        QTest::newRow("decoded card is not a favourite and has no id")
            << "BEGIN:VCARD\nEMAIL:a@x.test\nEND:VCARD"
            << one([](const Contact &c) { return !c.favorite && c.id.isEmpty(); });
    }
    void decoding()
    {
        QFETCH(QString, text);
        QFETCH(Check, check);
        const QList<Contact> decoded = VCard::decode(text);
        // A failing predicate says nothing about the data, so the message shows the decoded
        // contacts as JSON.
        QVERIFY2(check(decoded), qPrintable(QJsonDocument(asJson(decoded)).toJson(QJsonDocument::Compact)));
    }

    // A broken card is counted, so that the import names it among its failures instead of
    // dropping it without a word.
    void unreadableCardsAreCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<int>("unreadable");
        // The final line break matters: the rows repeat this card and append to it, and the next
        // BEGIN must start its own line.
        const QString card = QStringLiteral("BEGIN:VCARD\nEMAIL:a@x.test\nEND:VCARD\n");
        QTest::newRow("all closed") << card.repeated(3) << 3 << 0;
        // The open card has an address, yet without END it goes to the count and not to the
        // contacts.
        QTest::newRow("last card not closed")
            << card.repeated(5) + QStringLiteral("BEGIN:VCARD\nFN:Zoé\nEMAIL:z@x.test\n") << 5 << 1;
        // The outer card is counted when the inner BEGIN cuts it off; the inner one is whole and
        // still read.
        QTest::newRow("a card begun inside another")
            << QStringLiteral("BEGIN:VCARD\nEMAIL:a@x.test\n") + card << 1 << 1;
        QTest::newRow("a whole card without an address is skipped, not broken")
            << card + QStringLiteral("BEGIN:VCARD\nFN:Ann\nEND:VCARD") << 1 << 0;
        // What makes a card unreadable is the missing END, whether or not it has an address.
        QTest::newRow("an unclosed card without an address")
            << card + QStringLiteral("BEGIN:VCARD\nFN:Ann\n") << 1 << 1;
        // A stray END closes nothing, so it is not counted and does not disturb the card after it.
        QTest::newRow("an end without a beginning") << QStringLiteral("END:VCARD\n") + card << 1 << 0;
        QTest::newRow("only a beginning") << QStringLiteral("BEGIN:VCARD") << 0 << 1;
        QTest::newRow("no card at all") << QStringLiteral("hello") << 0 << 0;
    }
    void unreadableCardsAreCounted()
    {
        QFETCH(QString, text);
        QFETCH(int, contacts);
        QFETCH(int, unreadable);
        const VCard::Cards cards = VCard::read(text);
        QCOMPARE(cards.contacts.size(), contacts);
        QCOMPARE(cards.unreadable, unreadable);
        // decode and read must agree on the contacts; only read also reports the count.
        QCOMPARE(VCard::decode(text), cards.contacts);
    }

    // The order of contacts matters in this comparison, while the order of keys inside an object
    // does not.
    void sampleFileDecodesToGolden()
    {
        const QString text = QString::fromUtf8(readFile(QStringLiteral("sample.vcf")));
        const QJsonDocument expected = QJsonDocument::fromJson(readFile(QStringLiteral("sample.json")));
        QVERIFY(expected.isArray());
        QCOMPARE(QJsonDocument(asJson(VCard::decode(text))), expected);
    }

    // The rows set only fields that a card can carry. An anniversary or partner name would be lost
    // in encoding and break the equality.
    void roundTripKeepsMappedFields_data()
    {
        QTest::addColumn<Contact>("contact");
        QTest::newRow("everything") << withAddress([](Contact &c) {
            c.displayName = kit::OutsideText(QStringLiteral("Ann, \"the\" Lee"));
            c.firstName = kit::OutsideText(QStringLiteral("Ann"));
            c.lastName = kit::OutsideText(QStringLiteral("Lee;Smith"));
            c.phoneWork = kit::OutsideText(QStringLiteral("+33 (0)1 23"));
            c.company = kit::OutsideText(QStringLiteral("A\\B"));
            c.department = kit::OutsideText(QStringLiteral("R;D"));
            c.jobTitle = kit::OutsideText(QStringLiteral("Boss, chief"));
            // The break is a plain LF because that is what decoding gives back; CRLF would return
            // as LF and differ.
            c.addressStreet = kit::OutsideText(QStringLiteral("1 rue A\nBât B"));
            c.addressCity = kit::OutsideText(QStringLiteral("Paris"));
            c.addressRegion = kit::OutsideText(QStringLiteral("IDF"));
            c.addressPostcode = kit::OutsideText(QStringLiteral("75001"));
            c.addressCountry = kit::OutsideText(QStringLiteral("France"));
            c.birthday = QDate(1990, 2, 15);
            c.website = kit::OutsideText(QStringLiteral("https://x.test:1/a"));
            // Holds both a backslash followed by n and a real line break. They are written as \\n
            // and \n, and must be told apart when the escapes are undone.
            c.notes = kit::OutsideText(QStringLiteral("C:\\new folder\\n then\nline 2 😀"));
            c.category = kit::OutsideText(QStringLiteral("VIP, gold"));
        });
        QTest::newRow("names only") << withAddress([](Contact &c) {
            c.firstName = kit::OutsideText(QStringLiteral("Zoé"));
            c.lastName = kit::OutsideText(QStringLiteral("Ñu"));
            // Needed for equality: without it FN would carry the address, which would come back as
            // the display name.
            c.displayName = kit::OutsideText(QStringLiteral("Zoé Ñu"));
        });
    }
    void roundTripKeepsMappedFields()
    {
        QFETCH(Contact, contact);
        const QList<Contact> once = VCard::decode(VCard::encode(contact));
        QCOMPARE(once.size(), 1);
        QCOMPARE(once.first(), contact);
        // A second trip must change nothing, so a decoded contact can be written and read again
        // without drifting.
        QCOMPARE(VCard::decode(VCard::encode(once.first())), once);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
RZ_TEST_CLASS(VCardTest)
#include "vcard_test.moc"
