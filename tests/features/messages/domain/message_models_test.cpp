/*
 * Checks the message value types in both directions: JSON text goes in through fromJson, and what
 * toJson writes is compared byte for byte, by key order, or by parsing it back into an equal
 * value. Most parsing cases merge a small fragment into one minimal valid object, so a failure can
 * be put down to that fragment alone. Wrong JSON types are expected to surface as JsonTypeError,
 * while other cases pin the defaults and the places where odd input is accepted. The last slots
 * cover helpers built on these types, such as sender matching, size texts and labels.
 */
#include "features/messages/domain/attachment_meta.h"
#include "features/messages/domain/mark_read_result.h"
#include "features/messages/domain/message_categories.h"
#include "features/messages/domain/message_detail.h"
#include "features/messages/domain/message_page.h"
#include "features/messages/domain/message_sender.h"
#include "features/messages/domain/message_summary.h"
#include "features/messages/domain/quick_step.h"
#include "features/messages/domain/recipient_suggestion.h"
#include "kit/json/json_type_error.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace {
// A broken fixture ends the whole run through qFatal, so it can't be mistaken for a result of the
// parser under test.
QJsonObject obj(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A text such as ["a"] parses without error, so the object check is needed too: doc.object()
    // would give an empty object and the test would quietly run on defaults.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad test JSON: %s", json.constData());
    return doc.object();
}

// Goes through the serialized bytes, so a round trip also covers escaping and the text form of
// dates. The QJsonObject it returns doesn't keep the written key order; check order on the
// OrderedJson with keysInOrder.
QJsonObject reparse(const kit::OrderedJson &json)
{
    return obj(json.toJson());
}

QStringList keysInOrder(const kit::OrderedJson &json)
{
    QStringList keys;
    for (const auto &m : json.members())
        keys.append(m.first);
    return keys;
}

// Enough for both a summary and a detail to parse. Rows about a missing key overwrite one of the
// three through with().
const QByteArray requiredOnly = R"({"id":"m-1","accountId":"acc-1","folderId":"INBOX"})";

// Keys in extra win, because insert() overwrites: {"id":null} over requiredOnly leaves id null and
// the other two keys intact. The merge is shallow, so a nested list or object is replaced whole.
QJsonObject with(const QByteArray &base, const QByteArray &extra)
{
    QJsonObject o = obj(base);
    const QJsonObject more = obj(extra);
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// An exception of an unrelated type passes through and breaks the test, instead of being counted
// as the expected type error.
bool throwsTypeError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const JsonTypeError &) {
        return true;
    }
    return false;
}

// Built in UTC so that expected instants don't depend on the time zone of the machine running the
// tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Gives each defaulted field a value other than its default, so that a field lost in writing or
// reading makes summaryRoundTrip fail. A field added to the summary needs a value here for the
// same reason.
MessageSummary fullSummary()
{
    MessageSummary m;
    m.id = QStringLiteral("m/1 é");
    m.accountId = QStringLiteral("acc-1");
    m.folderId = QStringLiteral("INBOX");
    m.threadId = QStringLiteral("t-1");
    // The quotes and the line break have to be escaped in the JSON text and restored on reading.
    m.subject = kit::OutsideText(QStringLiteral("Réunion \"budget\"\n2024"));
    m.fromAddress = kit::OutsideText(QStringLiteral("alice@example.test"));
    m.fromName = kit::OutsideText(QStringLiteral("Alice"));
    m.toSummary = kit::OutsideText(QStringLiteral("Bob, Carol"));
    m.preview = kit::OutsideText(QStringLiteral("Bonjour"));
    m.importance = QStringLiteral("high");
    m.isRead = true;
    m.isFlagged = true;
    m.isDraft = true;
    // Above 2,147,483,647, so a size narrowed to 32 bits on the way would not come back equal.
    m.sizeBytes = 5'000'000'000LL;
    // The 123 ms would be lost if dates were written only to the second.
    m.receivedAt = utc(2024, 3, 1, 8, 0, 0, 123);
    m.sentAt = utc(2024, 3, 1, 7, 59);
    m.hasAttachments = true;
    m.followUpAt = utc(2024, 3, 4, 9, 0);
    m.scheduledAt = utc(2024, 3, 5, 9, 0);
    m.snoozedUntil = utc(2024, 3, 6, 9, 0);
    m.categories = categoriesOf(QStringList{QStringLiteral("Work"), QStringLiteral(" Travel ")});
    m.isPinned = true;
    m.category = QStringLiteral("PROMOTIONS");
    m.threadMessageCount = 3;
    return m;
}

// The two recipients complement each other: the first sets the name, user id and delivery code,
// the second the next attempt and the attempts left. The optional recipient fields are thus tested
// both set and unset.
MessageDetail fullDetail()
{
    MessageDetail d;
    d.id = QStringLiteral("m-2");
    d.accountId = QStringLiteral("acc-1");
    d.folderId = QStringLiteral("SENT");
    d.threadId = QStringLiteral("t-9");
    d.subject = kit::OutsideText(QStringLiteral("Hello"));
    d.fromAddress = kit::OutsideText(QStringLiteral("me@example.test"));
    d.fromName = kit::OutsideText(QStringLiteral("Me"));
    d.direction = QStringLiteral("OUTBOUND");
    d.bodyType = QStringLiteral("HTML");
    d.bodyHtml = QStringLiteral("<p>Hi</p>");
    d.bodyText = QStringLiteral("Hi");
    d.importance = QStringLiteral("LOW");
    d.isRead = true;
    d.sizeBytes = 42;
    d.receivedAt = utc(2024, 1, 1, 0, 0);
    d.sentAt = utc(2024, 1, 1, 0, 0);
    d.followUpAt = utc(2024, 1, 2, 0, 0);
    d.snoozedUntil = utc(2024, 1, 3, 0, 0);
    d.scheduledAt = utc(2024, 1, 4, 0, 0);
    d.categories = categoriesOf(QStringList{QStringLiteral("A")});
    // No type is set here, so the round trip also covers the type a new recipient starts with.
    MessageRecipient to;
    to.address = kit::OutsideText(QStringLiteral("bob@bounce.test"));
    to.displayName = kit::OutsideText(QStringLiteral("Bob"));
    to.resolvedUserId = QStringLiteral("u-2");
    to.deliveryStatus = QStringLiteral("FAILED");
    to.deliveryCode = QStringLiteral("5.1.1");
    MessageRecipient cc;
    cc.type = QStringLiteral("CC");
    cc.address = kit::OutsideText(QStringLiteral("carol@slow.test"));
    cc.deliveryStatus = QStringLiteral("PENDING");
    cc.nextAttemptAt = utc(2024, 1, 1, 0, 5);
    cc.attemptsRemaining = 3;
    d.recipients = {to, cc};
    return d;
}
} // namespace

// Qt Test finds the slots by name and runs a slot once for each row of its _data partner, so the
// two names have to change together.
class MessageModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins the defaults twice, first on the parsed fields and then on the exact bytes written
    // back.
    void summaryWithRequiredKeysOnly()
    {
        const MessageSummary m = MessageSummary::fromJson(obj(requiredOnly));
        // QCOMPARE takes a null and an empty QString as equal, so these checks don't tell the two
        // apart; the JSON below does.
        QCOMPARE(m.subject.rawForWire(), QString());
        QCOMPARE(m.fromAddress.rawForWire(), QString());
        QCOMPARE(m.preview.rawForWire(), QString());
        QCOMPARE(m.importance, QStringLiteral("NORMAL"));
        QVERIFY(!m.isRead && !m.isFlagged && !m.isDraft && !m.hasAttachments && !m.isPinned);
        QCOMPARE(m.sizeBytes, 0);
        QVERIFY(!m.receivedAt && !m.sentAt && !m.followUpAt && !m.scheduledAt && !m.snoozedUntil);
        QVERIFY(!m.threadMessageCount);

        // Absent texts don't all behave alike: subject, fromAddress and preview are written as "",
        // but fromName and toSummary as null. Unset values keep their key with null, and comparing
        // bytes fixes the key order as well.
        QCOMPARE(m.toJson().toJson(),
                 QByteArray(R"({"id":"m-1","accountId":"acc-1","folderId":"INBOX","threadId":null,)"
                            R"("subject":"","fromAddress":"","fromName":null,"toSummary":null,"preview":"",)"
                            R"("importance":"NORMAL","isRead":false,"isFlagged":false,"isDraft":false,)"
                            R"("sizeBytes":0,"receivedAt":null,"sentAt":null,"hasAttachments":false,)"
                            R"("followUpAt":null,"scheduledAt":null,"snoozedUntil":null,"categories":[],)"
                            R"("isPinned":false,"category":null,"threadMessageCount":null})"));
    }

    // Since with() can overwrite a key but not remove it, the "missing" rows set it to null. Null
    // in a required key throws, while null in the optional keys tried here gives the default. A
    // present value of the wrong type throws, except for the dates and categories at the end.
    void summaryParse_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("fails");
        QTest::newRow("id missing") << QByteArray(R"({"id":null})") << true;
        QTest::newRow("id as number") << QByteArray(R"({"id":7})") << true;
        QTest::newRow("folderId missing") << QByteArray(R"({"folderId":null})") << true;
        QTest::newRow("subject as number") << QByteArray(R"({"subject":1})") << true;
        QTest::newRow("isRead as text") << QByteArray(R"({"isRead":"true"})") << true;
        QTest::newRow("isRead as number") << QByteArray(R"({"isRead":1})") << true;
        QTest::newRow("sizeBytes as text") << QByteArray(R"({"sizeBytes":"10"})") << true;
        QTest::newRow("threadMessageCount as text") << QByteArray(R"({"threadMessageCount":"2"})") << true;
        QTest::newRow("category as list") << QByteArray(R"({"category":["DIRECT"]})") << true;
        QTest::newRow("null everywhere") << QByteArray(
            R"({"subject":null,"isRead":null,"sizeBytes":null,"categories":null,"importance":null})")
                                         << false;
        // These four unreadable dates don't throw in a summary. Compare detailStrictness, where a
        // number in a recipient's nextAttemptAt does.
        QTest::newRow("date as number") << QByteArray(R"({"receivedAt":1700000000})") << false;
        QTest::newRow("date as word") << QByteArray(R"({"receivedAt":"yesterday"})") << false;
        QTest::newRow("date empty") << QByteArray(R"({"receivedAt":""})") << false;
        QTest::newRow("date as object") << QByteArray(R"({"sentAt":{}})") << false;
        QTest::newRow("categories as text") << QByteArray(R"({"categories":"Work"})") << false;
    }
    void summaryParse()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, fails);
        QCOMPARE(throwsTypeError([&] { MessageSummary::fromJson(with(requiredOnly, extra)); }), fails);
    }

    // The fraction is cut toward zero, not rounded and not floored: 1536.99 gives 1536, and -3.7
    // gives -3 where flooring would give -4. An unreadCount of 0.2 gives a 0 that is present,
    // which differs from an unset count.
    void fractionalIntegersTruncate()
    {
        const MessageSummary m = MessageSummary::fromJson(
            with(requiredOnly, R"({"sizeBytes":1536.99,"threadMessageCount":2.7})"));
        QCOMPARE(m.sizeBytes, 1536);
        QCOMPARE(m.threadMessageCount, 2);
        const MessageSummary neg = MessageSummary::fromJson(with(requiredOnly, R"({"sizeBytes":-3.7})"));
        QCOMPARE(neg.sizeBytes, -3);
        const MarkReadResult r = MarkReadResult::fromJson(
            obj(R"({"folderId":"f","marked":4.9,"unreadCount":0.2})"));
        QCOMPARE(r.marked, 4);
        QCOMPARE(r.unreadCount, 0);
        // This is 2^53 + 1, the first whole number a double can't hold. Read through a double it
        // would become 9007199254740992, so the value has to be taken as an integer.
        const MessageSummary big = MessageSummary::fromJson(
            with(requiredOnly, R"({"sizeBytes":9007199254740993})"));
        QCOMPARE(big.sizeBytes, 9007199254740993LL);
    }

    // Each value is parsed by both types. The summary keeps the usable texts and drops the rest;
    // the detail throws on the same value unless it is a list of texts.
    void summaryCategoriesLenient_data()
    {
        QTest::addColumn<QByteArray>("categories");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("detailFails");
        // The blank text and the 3 are dropped, and "Travel " keeps its trailing space. It is the
        // 3 that makes the detail throw; a blank text alone does not, as the first row of
        // detailStrictness shows.
        QTest::newRow("mixed list") << QByteArray(R"(["Work","  ",3,"Travel "])")
                                    << QStringList{QStringLiteral("Work"), QStringLiteral("Travel ")} << true;
        // A lone text is not turned into a list of one: the summary ends up with no categories.
        QTest::newRow("single text") << QByteArray(R"("Work")") << QStringList() << true;
        QTest::newRow("object") << QByteArray(R"({"a":"b"})") << QStringList() << true;
        QTest::newRow("nested list and null")
            << QByteArray(R"([["x"],null,"y"])") << QStringList{QStringLiteral("y")} << true;
        QTest::newRow("texts only") << QByteArray(R"(["a"," b"])")
                                    << QStringList{QStringLiteral("a"), QStringLiteral(" b")} << false;
    }
    void summaryCategoriesLenient()
    {
        QFETCH(QByteArray, categories);
        QFETCH(QStringList, expected);
        QFETCH(bool, detailFails);
        // Joined as text so that a row can supply a value of whatever JSON type it needs.
        const QByteArray extra = R"({"categories":)" + categories + "}";
        QCOMPARE(categoriesForWire(MessageSummary::fromJson(with(requiredOnly, extra)).categories), expected);
        // A detail reads the same value strictly.
        QCOMPARE(throwsTypeError([&] { MessageDetail::fromJson(with(requiredOnly, extra)); }), detailFails);
    }

    // Type checks reach into the fields of each nested recipient, so one bad field there rejects
    // the whole detail. Null in place of a list is accepted.
    void detailStrictness_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("fails");
        QTest::newRow("categories of texts") << QByteArray(R"({"categories":["a","  "]})") << false;
        QTest::newRow("recipient not object") << QByteArray(R"({"recipients":["bob@x.test"]})") << true;
        QTest::newRow("recipients not a list") << QByteArray(R"({"recipients":{}})") << true;
        QTest::newRow("recipient address as number")
            << QByteArray(R"({"recipients":[{"address":1}]})") << true;
        QTest::newRow("nextAttemptAt as number")
            << QByteArray(R"({"recipients":[{"nextAttemptAt":1}]})") << true;
        // The type is right and only the content is not a date, so this passes where the number in
        // the row above throws.
        QTest::newRow("nextAttemptAt unreadable")
            << QByteArray(R"({"recipients":[{"nextAttemptAt":"later"}]})") << false;
        QTest::newRow("bodyHtml as bool") << QByteArray(R"({"bodyHtml":true})") << true;
        QTest::newRow("null recipients") << QByteArray(R"({"recipients":null,"categories":null})") << false;
    }
    void detailStrictness()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, fails);
        QCOMPARE(throwsTypeError([&] { MessageDetail::fromJson(with(requiredOnly, extra)); }), fails);
    }

    // The offset is applied rather than dropped: 10:00 at +02:00 is 08:00 UTC. The written form
    // has milliseconds and a Z even though the input had neither.
    void dateOffsetWrittenAsUtc()
    {
        const MessageSummary m = MessageSummary::fromJson(
            with(requiredOnly, R"({"receivedAt":"2024-06-01T10:00:00+02:00"})"));
        QCOMPARE(m.receivedAt, utc(2024, 6, 1, 8, 0));
        QCOMPARE(reparse(m.toJson())[QStringLiteral("receivedAt")].toString(),
                 QStringLiteral("2024-06-01T08:00:00.000Z"));
    }

    // The numbers are matched by hand in summaryRoundTrip. Variant 0 has no branch there because
    // it is fullSummary() unchanged.
    void summaryRoundTrip_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("every field set") << 0;
        QTest::newRow("required only") << 1;
        QTest::newRow("local date") << 2;
        QTest::newRow("outside texts with controls and line breaks, kept as they came") << 3;
    }
    void summaryRoundTrip()
    {
        QFETCH(int, variant);
        MessageSummary m = variant == 1 ? MessageSummary::fromJson(obj(requiredOnly)) : fullSummary();
        // QDateTime equality compares instants, so a local time may come back in UTC and still
        // match.
        if (variant == 2)
            m.receivedAt = QDateTime(QDate(2024, 7, 14), QTime(23, 30, 5, 7), Qt::LocalTime);
        // Bidirectional control characters and a CR LF, all of which have to survive writing and
        // reading unchanged.
        const QString hostile = QStringLiteral("Inv\u202Efdp.exe\u202C \u2067ab\u2069\u200F\r\nL2");
        if (variant == 3) {
            m.subject = m.preview = kit::OutsideText(hostile);
            m.fromName = m.toSummary = kit::OutsideText(hostile);
            m.categories = {kit::OutsideText(hostile), kit::OutsideText(QStringLiteral(" Plain "))};
        }
        const MessageSummary back = MessageSummary::fromJson(reparse(m.toJson()));
        QCOMPARE(back, m);
        // The comparison above would also hold if both sides had been altered alike, so the text
        // is checked against its source too.
        if (variant == 3)
            QCOMPARE(back.subject.rawForWire(), hostile);
        // Checked for each variant, because an unset field still has its key. The number has to
        // follow when toJson gains or loses a key.
        QCOMPARE(keysInOrder(m.toJson()).size(), 24);
    }

    // Key order is read from the OrderedJson itself, since reparse() would lose it.
    void detailRoundTrip()
    {
        const MessageDetail d = fullDetail();
        const kit::OrderedJson json = d.toJson();
        QCOMPARE(keysInOrder(json),
                 (QStringList{"id",          "accountId",  "folderId",  "threadId",   "subject",
                              "fromAddress", "fromName",   "direction", "bodyType",   "bodyHtml",
                              "bodyText",    "importance", "isRead",    "isFlagged",  "isDraft",
                              "sizeBytes",   "receivedAt", "sentAt",    "followUpAt", "snoozedUntil",
                              "scheduledAt", "categories", "recipients"}));
        // The check above has already fixed recipients as the last member, which is why back()
        // reaches it. Element 1 is the CC entry, and its unset name, user id and delivery code
        // still have their keys.
        QCOMPARE(keysInOrder(json.members().back().second.elements().at(1)),
                 (QStringList{"type", "address", "displayName", "resolvedUserId", "deliveryStatus",
                              "deliveryCode", "nextAttemptAt", "attemptsRemaining"}));
        QCOMPARE(MessageDetail::fromJson(reparse(json)), d);
        // The minimal detail has to survive as well: its unset values must read back as the same
        // defaults.
        const MessageDetail bare = MessageDetail::fromJson(obj(requiredOnly));
        QCOMPARE(bare.bodyType, QStringLiteral("TEXT"));
        QCOMPARE(MessageDetail::fromJson(reparse(bare.toJson())), bare);
    }

    // The actions about a sender match the address as the server wrote it: a control makes
    // another address, however alike the two look.
    void senderMatchedAsWritten_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("same");
        QTest::newRow("same address, other case, in brackets") << "Ann <Ann@X.example>"
                                                               << "ann@x.example" << true;
        QTest::newRow("only alike once its control is dropped") << "ann@x.example"
                                                                << "ann\u202E@x.example" << false;
        QTest::newRow("an address that merely contains it") << "ann@x.example"
                                                            << "joann@x.example" << false;
    }
    void senderMatchedAsWritten()
    {
        QFETCH(QString, sender);
        QFETCH(QString, from);
        QFETCH(bool, same);
        MessageSummary m;
        m.fromAddress = kit::OutsideText(from);
        const kit::OutsideText who(sender);
        QCOMPARE(isFromSender(m, who), same);
        QCOMPARE(senderSearch(who), QStringLiteral("from:") + sender);
        // Decoded before comparing, as the control, spaces and brackets have to be
        // percent-encoded. Latin-1 can't hold U+202E, so a location that left it unencoded would
        // fail here.
        QCOMPARE(QUrl::fromPercentEncoding(senderRuleLocation(who).toLatin1()),
                 QStringLiteral("/rules?from=") + sender);
        const QJsonObject rule = reparse(blockSenderRule(who, QStringLiteral("junk")));
        QCOMPARE(rule.value(QStringLiteral("conditionValue")).toString(), sender);
        // Compares the full texts, letter case aside, without looking inside brackets. For the
        // first row the expected answer is therefore false, although isFromSender gives true.
        QCOMPARE(isOwnAddress(std::optional(who), m.fromAddress),
                 sender.compare(from, Qt::CaseInsensitive) == 0);
    }

    // The correspondents the search offers: each sender once (letter case aside), trimmed but
    // otherwise as written, searched for so; its name, else its address as received.
    void sendersToSearchAsWritten()
    {
        // The name is optional so that a case can tell no name at all, {}, from an empty one,
        // QString().
        const auto message = [](const QString &from, const std::optional<QString> &name) {
            MessageSummary m;
            m.fromAddress = kit::OutsideText(from);
            m.fromName = kit::outsideText(name);
            return m;
        };
        // The line break at the end, and the space put in front below, are trimmed away; the
        // control inside the address stays.
        const QString crafted = QStringLiteral("ann\u202E@x.example\r\n");
        const QList<SenderToSearch> senders = sendersToSearch(
            {message(QStringLiteral(" ") + crafted, QStringLiteral("Ann")), message(QStringLiteral("   "), {}),
             message(QStringLiteral("ANN\u202E@X.example"), QStringLiteral("Other")),
             message(QStringLiteral("bob@y.example"), QString()),
             message(QStringLiteral("ann@x.example"), {})});
        // Five messages give three senders. The blank address is skipped, and the upper-case one
        // repeats the first sender, whose name "Ann" is kept over "Other". The message from bob
        // has an empty name, so its address is used.
        QCOMPARE(senders.size(), 3);
        QCOMPARE(senders.at(0).address.rawForWire(), QStringLiteral("ann\u202E@x.example"));
        QCOMPARE(senders.at(0).name.rawForWire(), QStringLiteral("Ann"));
        QCOMPARE(senders.at(0).search().rawForWire(), QStringLiteral("from:ann\u202E@x.example"));
        QCOMPARE(senders.at(1).name.rawForWire(), QStringLiteral("bob@y.example"));
        // Alike once shown, another address all the same.
        QCOMPARE(senders.at(2).address.rawForWire(), QStringLiteral("ann@x.example"));
    }

    // An empty object is a valid recipient, since no key is required.
    void recipientDefaultsAndHelpers()
    {
        const MessageRecipient r = MessageRecipient::fromJson(QJsonObject());
        QCOMPARE(r.type, QStringLiteral("TO"));
        QCOMPARE(r.address.rawForWire(), QString());
        QVERIFY(!r.isFailed());

        // Types match without regard to letter case and an absent type counts as TO, so asking for
        // TO finds the first and third entries, in list order. The delivery status ignores case as
        // well: "failed" makes isFailed() true.
        const MessageDetail d = MessageDetail::fromJson(with(requiredOnly, R"({"recipients":[
            {"type":"to","address":"a@x.test","deliveryStatus":"failed"},
            {"type":"cc","address":"b@x.test","deliveryStatus":"PENDING"},
            {"address":"c@x.test"},
            {"type":"Bcc","address":"d@x.test"}]})"));
        QCOMPARE(d.recipientsOfType(QStringLiteral("CC")).size(), 1);
        QCOMPARE(d.recipientsOfType(QStringLiteral("CC")).first().address.rawForWire(),
                 QStringLiteral("b@x.test"));
        const auto to = d.recipientsOfType(QStringLiteral("TO"));
        QCOMPARE(to.size(), 2);
        QCOMPARE(to[1].address.rawForWire(), QStringLiteral("c@x.test"));
        QCOMPARE(d.recipientsOfType(QStringLiteral("BCC")).size(), 1);
        QVERIFY(d.recipients[0].isFailed());
        QVERIFY(!d.recipients[1].isFailed());
    }

    // Two conditions have to hold: the type is HTML, also when spelled text/html, and the body
    // holds more than white space. With no bodyType the default TEXT applies, so a bodyHtml alone
    // is not enough.
    void hasHtmlBody_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("html");
        QTest::newRow("HTML with only spaces")
            << QByteArray(R"({"bodyType":"HTML","bodyHtml":"  \n "})") << false;
        QTest::newRow("text/html with content")
            << QByteArray(R"({"bodyType":"text/html","bodyHtml":"<p>x</p>"})") << true;
        QTest::newRow("HTML without body") << QByteArray(R"({"bodyType":"HTML"})") << false;
        QTest::newRow("TEXT with html body")
            << QByteArray(R"({"bodyType":"TEXT","bodyHtml":"<p>x</p>"})") << false;
        QTest::newRow("default type") << QByteArray(R"({"bodyHtml":"<p>x</p>"})") << false;
    }
    void hasHtmlBody()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, html);
        QCOMPARE(MessageDetail::fromJson(with(requiredOnly, extra)).hasHtmlBody(), html);
    }

    // Fields left out of the argument keep the source value, while an explicit false or an empty
    // list overwrites it. The argument's fields must therefore be able to tell "not given" from
    // false or empty.
    void summaryCopyWith()
    {
        const MessageSummary m = fullSummary();
        const MessageSummary a = m.copyWith({.isRead = false, .categories = QList<kit::OutsideText>{}});
        QVERIFY(!a.isRead);
        QVERIFY(a.categories.isEmpty());
        MessageSummary expected = m;
        expected.isRead = false;
        expected.categories.clear();
        QCOMPARE(a, expected);

        const QDateTime later = utc(2025, 1, 1, 0, 0);
        // The clear flag wins over a date given in the same call. The flag is needed because a
        // date left out already means "keep", as scheduledAt shows here.
        const MessageSummary b = m.copyWith({.followUpAt = later, .clearFollowUp = true});
        QVERIFY(!b.followUpAt);
        QCOMPARE(b.scheduledAt, m.scheduledAt);
        // Designated initializers have to follow the order in which the fields are declared, so
        // reordering that struct breaks calls like this one.
        const MessageSummary c = m.copyWith(
            {.isFlagged = false, .isPinned = false, .followUpAt = later, .clearScheduledAt = true});
        QCOMPARE(c.followUpAt, later);
        QVERIFY(!c.scheduledAt);
        QVERIFY(!c.isFlagged && !c.isPinned);
        QCOMPARE(m.copyWith({}), m);
    }

    void pageParse()
    {
        const MessagePage page = MessagePage::fromJson(obj(R"({"items":[
            {"id":"a","accountId":"acc","folderId":"f"},{"id":"b","accountId":"acc","folderId":"f"}],
            "nextCursorTs":"2024-01-01T00:00:00.001Z","nextCursorId":"b","hasMore":true})"));
        QCOMPARE(page.items.size(), 2);
        // The millisecond is part of the cursor; losing it would name another instant.
        QCOMPARE(page.nextCursorTs, utc(2024, 1, 1, 0, 0, 0, 1));
        QCOMPARE(page.nextCursorId, QStringLiteral("b"));
        QVERIFY(page.hasMore);

        // A cursor date of the wrong type is read as no cursor instead of throwing, unlike the
        // text in hasMore further down.
        const MessagePage empty = MessagePage::fromJson(obj(R"({"nextCursorTs":12345,"nextCursorId":null})"));
        QVERIFY(empty.items.isEmpty());
        QVERIFY(!empty.nextCursorTs);
        QVERIFY(!empty.nextCursorId);
        QVERIFY(!empty.hasMore);

        // One bad item fails the whole page, whether it is a text instead of an object or an
        // object without accountId and folderId.
        QVERIFY(throwsTypeError([] { MessagePage::fromJson(obj(R"({"items":["a"]})")); }));
        QVERIFY(throwsTypeError([] { MessagePage::fromJson(obj(R"({"items":[{"id":"a"}]})")); }));
        QVERIFY(throwsTypeError([] { MessagePage::fromJson(obj(R"({"hasMore":"yes"})")); }));
    }

    // Without counts, marked falls back to 0 but unreadCount stays unset, so an unknown count can
    // be told from zero. The folderId is required even when marked is given.
    void markReadResult()
    {
        const MarkReadResult r = MarkReadResult::fromJson(obj(R"({"folderId":"INBOX"})"));
        QCOMPARE(r.marked, 0);
        QVERIFY(!r.unreadCount);
        QVERIFY(throwsTypeError([] { MarkReadResult::fromJson(obj(R"({"marked":3})")); }));
    }

    // Only the id has to be present; a missing file name or content type gets a fixed text. The
    // size is checked strictly when given, so "1" as text throws.
    void attachmentMeta()
    {
        const AttachmentMeta a = AttachmentMeta::fromJson(obj(R"({"id":"att-1"})"));
        QCOMPARE(a.messageId, QString());
        QCOMPARE(a.filename.rawForWire(), QStringLiteral("sans-nom"));
        QCOMPARE(a.contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(a.sizeBytes, 0);
        QVERIFY(throwsTypeError([] { AttachmentMeta::fromJson(obj(R"({"filename":"x"})")); }));
        QVERIFY(throwsTypeError([] { AttachmentMeta::fromJson(obj(R"({"id":"a","sizeBytes":"1"})")); }));
    }

    // Below 1024 the bytes are shown as they are, then whole Ko, then Mo with one decimal from
    // 1048576. Ko are rounded: 1535 / 1024 is about 1.499 and gives 1, while 1536 / 1024 = 1.5
    // gives 2.
    void humanSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 o";
        QTest::newRow("1023") << qint64(1023) << "1023 o";
        QTest::newRow("1024") << qint64(1024) << "1 Ko";
        QTest::newRow("1535 rounds down") << qint64(1535) << "1 Ko";
        QTest::newRow("1536 tie goes up") << qint64(1536) << "2 Ko";
        // The unit is chosen from the byte count, before rounding: 1048575 / 1024 is about
        // 1023.999, which shows as 1024 Ko and not as 1.0 Mo.
        QTest::newRow("1048575") << qint64(1048575) << "1024 Ko";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 Mo";
        QTest::newRow("1572864") << qint64(1572864) << "1.5 Mo";
        QTest::newRow("5 GiB") << qint64(5368709120LL) << "5120.0 Mo";
    }
    void humanSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(AttachmentMeta::humanSize(bytes), text);
    }

    void quickSteps()
    {
        // The plain text "ARCHIVE" is not an object and is skipped without an error, so three of
        // the four entries remain, in their order.
        const QuickStep step = QuickStep::fromJson(obj(R"({"id":"qs-1","name":"Done","position":2.5,
            "actions":[{"type":"FLAG"},"ARCHIVE",{"type":"MOVE","value":"f-7"},{"type":"MARK_READ","value":""}]})"));
        QCOMPARE(step.actions.size(), 3);
        QCOMPARE(step.actions[0].toJson().toJson(), QByteArray(R"({"type":"FLAG"})"));
        QCOMPARE(step.actions[1].toJson().toJson(), QByteArray(R"({"type":"MOVE","value":"f-7"})"));
        // An empty value counts as none, and the key is then left out, not written as null the way
        // a summary does.
        QCOMPARE(step.actions[2].toJson().toJson(), QByteArray(R"({"type":"MARK_READ"})"));

        // No key is required, not even the id, but a present value is still checked. An object in
        // actions whose type is a number throws, unlike the text entry skipped above.
        const QuickStep bare = QuickStep::fromJson(QJsonObject());
        QCOMPARE(bare.id, QString());
        QVERIFY(bare.actions.isEmpty());
        QVERIFY(!throwsTypeError([] { QuickStep::fromJson(obj(R"({"position":null})")); }));
        QVERIFY(throwsTypeError([] { QuickStep::fromJson(obj(R"({"position":"1"})")); }));
        QVERIFY(throwsTypeError([] { QuickStep::fromJson(obj(R"({"actions":{}})")); }));
        QVERIFY(throwsTypeError([] { QuickStep::fromJson(obj(R"({"actions":[{"type":3}]})")); }));
    }

    // The label is the display name unless that is blank, as the two spaces are; then the address
    // takes its place. The address is therefore required, and a name of the wrong type throws even
    // though the address could serve.
    void recipientSuggestion()
    {
        QCOMPARE(RecipientSuggestion::fromJson(obj(R"({"address":"a@x.test","displayName":"  "})"))
                     .label()
                     .rawForWire(),
                 QStringLiteral("a@x.test"));
        QCOMPARE(RecipientSuggestion::fromJson(obj(R"({"address":"a@x.test","displayName":"Ann"})"))
                     .label()
                     .rawForWire(),
                 QStringLiteral("Ann"));
        QVERIFY(throwsTypeError([] { RecipientSuggestion::fromJson(obj(R"({"displayName":"Ann"})")); }));
        QVERIFY(throwsTypeError(
            [] { RecipientSuggestion::fromJson(obj(R"({"address":"a","displayName":1})")); }));
    }
};

// The include that follows brings in the moc output, which is needed in this source because the
// Q_OBJECT class is defined in it.
RZ_TEST_CLASS(MessageModelsTest)
#include "message_models_test.moc"
