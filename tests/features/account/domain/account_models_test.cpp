/*
 * Checks how the account feature's value types turn server JSON into fields, and how the helpers
 * built on them answer. Most tests are table driven: a function with the _data suffix fills rows,
 * and the test of the same name runs once per row, fetching its columns by name. JSON text goes
 * through small helpers into a fromJson call, after which the test compares fields or records
 * whether JsonTypeError was thrown. Date expectations without an offset, and the labels that show
 * a clock time, depend on the process's local time zone.
 */
#include "features/account/domain/auto_reply_settings.h"
#include "features/account/domain/folder.h"
#include "features/account/domain/history_import.h"
#include "features/account/domain/last_sync_label.h"
#include "features/account/domain/mail_account.h"
#include "features/account/domain/server_drift_verdict.h"
#include "kit/json/iso_date_time.h"
#include "kit/json/json_type_error.h"
#include "l10n/app_l10n_lookup.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Turns literal JSON into an object and aborts the whole run when the text does not parse. Without
// that stop, a typo in a fixture would give an empty object and look like a test of missing
// members.
QJsonObject obj(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json);
    return doc.object();
}

// The base that accountWith extends. Its INTERNAL transport is what makes isExternal() false in
// the defaults test, so changing it here shifts expectations elsewhere.
const char *minimalAccount
    = R"({"id":"acc-1","accountType":"INTERNAL","transportType":"INTERNAL","emailAddress":"a@b.test"})";

// Lays the members of a second JSON object over the minimal account. The merge is shallow: a
// nested object or list replaces the whole earlier value under that key.
QJsonObject accountWith(const char *member)
{
    QJsonObject o = obj(minimalAccount);
    const QJsonObject extra = obj(member);
    // insert overwrites an existing key, so {"emailAddress":null} leaves the key present with a
    // null value instead of removing it. The "missing emailAddress" row relies on this.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
} // namespace

// QtTest finds the private slots through the meta-object, so a new test must be declared in this
// section to run. Because the Q_OBJECT class is defined in a .cpp file, the generated .moc has to
// be included after it.
class AccountModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minimalAccountTakesDefaults()
    {
        const MailAccount a = MailAccount::fromJson(obj(minimalAccount));
        QCOMPARE(a.status, QStringLiteral("CONNECTED"));
        QVERIFY(a.folders.isEmpty());
        QVERIFY(!a.capabilities);
        QVERIFY(!a.lastSyncAt);
        // An absent quota reads as plain 0, while absent capabilities and lastSyncAt stay empty
        // optionals.
        QCOMPARE(a.quotaBytes, 0);
        QVERIFY(!a.isDefault);
        QVERIFY(!a.isExternal());
    }

    void accountParse_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("fails");
        // Byte sizes must be whole numbers: 1073741824 parses, 1.5 throws. The folder counters are
        // laxer and drop the fraction, as fullAccountReads shows.
        QTest::newRow("whole quota") << QByteArray(R"({"quotaBytes":1073741824})") << false;
        QTest::newRow("fractional quota fails") << QByteArray(R"({"quotaBytes":1.5})") << true;
        QTest::newRow("fractional used fails") << QByteArray(R"({"usedBytes":2.25})") << true;
        QTest::newRow("quota as text fails") << QByteArray(R"({"quotaBytes":"12"})") << true;
        // The JSON type decides here. Text that is no date is tolerated, whereas a number in the
        // same member is a type error.
        QTest::newRow("unreadable lastSyncAt is absent") << QByteArray(R"({"lastSyncAt":"soon"})") << false;
        QTest::newRow("numeric lastSyncAt fails") << QByteArray(R"({"lastSyncAt":12})") << true;
        // Null counts as absent for optional members, so a server may send the key without a
        // value. The last row shows the contrast: null in the required emailAddress throws.
        QTest::newRow("null optionals")
            << QByteArray(R"({"authType":null,"status":null,"folders":null})") << false;
        QTest::newRow("displayName number fails") << QByteArray(R"({"displayName":3})") << true;
        QTest::newRow("folders not a list fails") << QByteArray(R"({"folders":{}})") << true;
        QTest::newRow("folder entry not object fails") << QByteArray(R"({"folders":["INBOX"]})") << true;
        QTest::newRow("capabilities not object fails") << QByteArray(R"({"capabilities":true})") << true;
        QTest::newRow("isDefault as text fails") << QByteArray(R"({"isDefault":"true"})") << true;
        QTest::newRow("missing emailAddress fails") << QByteArray(R"({"emailAddress":null})") << true;
    }
    void accountParse()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, fails);
        bool threw = false;
        // The parsed account is discarded, since these rows settle only whether parsing throws.
        // Just JsonTypeError is caught, so an exception of another kind is not mistaken for the
        // expected failure.
        try {
            MailAccount::fromJson(accountWith(extra.constData()));
        } catch (const JsonTypeError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    void fullAccountReads()
    {
        const MailAccount a = MailAccount::fromJson(accountWith(R"({
            "authType":"PASSWORD","delegatedParentId":"acc-0","displayName":"Me","isDefault":true,
            "quotaBytes":100,"usedBytes":88,"status":"NEEDS_REAUTH","lastSyncAt":"2024-03-01T10:00:00+02:00",
            "capabilities":{"deliversExternally":true,"maxAttachmentBytes":26214400.7,"other":1},
            "folders":[{"id":"f1","type":"INBOX","name":"Inbox","unreadCount":3.9,"totalCount":10}]})"));
        QCOMPARE(a.status, QStringLiteral("NEEDS_REAUTH"));
        // 10:00 at +02:00 is 08:00 UTC. QDateTime equality compares instants, so the check holds
        // whatever zone the parsed value carries.
        QCOMPARE(a.lastSyncAt, QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
        // A fractional attachment limit is cut to a whole number, 26214400.7 to 26214400, unlike
        // quotaBytes, which rejects fractions.
        QCOMPARE(a.capabilities->maxAttachmentBytes, 26214400);
        QVERIFY(a.capabilities->deliversExternally);
        QCOMPARE(a.folders.size(), 1);
        // 3.9 becomes 3, so the count is truncated and not rounded.
        QCOMPARE(a.folders[0].unreadCount, 3);
        QCOMPARE(a.delegatedParentId, QStringLiteral("acc-0"));
    }

    void transportTests_data()
    {
        QTest::addColumn<QString>("authType"); // "-" = absent
        QTest::addColumn<QString>("transportType");
        QTest::addColumn<bool>("oauth");
        QTest::addColumn<bool>("external");
        // An authType that is present decides the OAuth answer, and its case is ignored. That is
        // why PASSWORD on GMAIL gives false although GMAIL alone gives true.
        QTest::newRow("oauth2 lower case") << "oauth2"
                                           << "IMAP" << true << true;
        QTest::newRow("password on gmail") << "PASSWORD"
                                           << "GMAIL" << false << true;
        // Without an authType the transport decides: M365 and GMAIL count as OAuth, IMAP does not.
        // The lower-case spellings here and in the internal row must give the same answers as
        // upper case.
        QTest::newRow("no auth, m365 lower case") << "-"
                                                  << "m365" << true << true;
        QTest::newRow("no auth, gmail") << "-"
                                        << "GMAIL" << true << true;
        QTest::newRow("no auth, imap") << "-"
                                       << "IMAP" << false << true;
        QTest::newRow("internal lower case") << "-"
                                             << "internal" << false << false;
    }
    void transportTests()
    {
        QFETCH(QString, authType);
        QFETCH(QString, transportType);
        QFETCH(bool, oauth);
        QFETCH(bool, external);
        QJsonObject o = obj(minimalAccount);
        o.insert(QStringLiteral("transportType"), transportType);
        // The "-" marker leaves the key out altogether, which exercises the fallback to the
        // transport instead of an unknown authType value.
        if (authType != QLatin1String("-"))
            o.insert(QStringLiteral("authType"), authType);
        const MailAccount a = MailAccount::fromJson(o);
        QCOMPARE(a.isOAuthTransport(), oauth);
        QCOMPARE(a.isExternal(), external);
    }

    // The account's address is compared as the server wrote it: a bidi control a shown form
    // drops must not make another address pass for the person's own.
    void ownAddressComparesRawValues_data()
    {
        QTest::addColumn<QString>("own"); // "-" = unknown
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << "a@b.test"
                              << "a@b.test" << true;
        QTest::newRow("case and blanks aside") << " A@B.test "
                                               << "a@b.TEST\t" << true;
        // U+202E is the right-to-left override, which is invisible when displayed. It stays part
        // of the address, so the two differ even though they can look alike on screen.
        QTest::newRow("bidi control kept") << QStringLiteral("a\u202E@b.test") << "a@b.test" << false;
        QTest::newRow("other address") << "a@b.test"
                                       << "c@b.test" << false;
        QTest::newRow("own unknown") << "-"
                                     << "a@b.test" << false;
    }
    void ownAddressComparesRawValues()
    {
        QFETCH(QString, own);
        QFETCH(QString, address);
        QFETCH(bool, same);
        // With no known address nothing may match, so isOwnAddress gets nullopt and addressToMatch
        // gets an empty account list. The early return keeps "-" from being parsed below as a real
        // address.
        if (own == QLatin1String("-")) {
            QCOMPARE(isOwnAddress(std::nullopt, address), same);
            QCOMPARE(addressToMatch({}, QStringLiteral("acc-1")), std::nullopt);
            return;
        }
        QJsonObject o = obj(minimalAccount);
        o.insert(QStringLiteral("emailAddress"), own);
        const MailAccount a = MailAccount::fromJson(o);
        // The stored address keeps its blanks and case. Trimming belongs to the comparison, so the
        // raw text can still be sent back unchanged.
        QCOMPARE(a.emailAddress.rawForWire(), own);
        QCOMPARE(a.hasAddress(address), same);
        QCOMPARE(isOwnAddress(a.emailAddress, address), same);
        // addressToMatch finds the account by id and returns its address exactly as stored,
        // without the normalising that hasAddress does. An id not in the list gives nullopt.
        QCOMPARE(addressToMatch({a}, a.id), std::optional(own));
        QCOMPARE(addressToMatch({a}, QStringLiteral("other")), std::nullopt);
    }

    void accountCopyWithReplacesOnlyFolders()
    {
        const MailAccount a = MailAccount::fromJson(
            accountWith(R"({"displayName":"Me","folders":[{"id":"f1","type":"INBOX","name":"Inbox"}]})"));
        const Folder spam = Folder::fromJson(obj(R"({"id":"f9","type":"junk","name":"Junk"})"));
        // The given list replaces the old one and is not appended to it: f1 is gone and only f9
        // remains.
        const MailAccount b = a.copyWith({spam});
        QCOMPARE(b.folders, QList<Folder>{spam});
        // The expected value is a copy of the source with one field changed, so comparing whole
        // accounts also catches a copyWith that loses another field covered by operator==.
        MailAccount expected = a;
        expected.folders = {spam};
        QCOMPARE(b, expected);
    }

    void folderParse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        // id, type and name are enough for a folder. The rows after this one drop a required
        // member or give a member the wrong JSON type, and both must throw.
        QTest::newRow("minimal") << QByteArray(R"({"id":"f","type":"INBOX","name":"Inbox"})") << false;
        QTest::newRow("missing name") << QByteArray(R"({"id":"f","type":"INBOX"})") << true;
        QTest::newRow("id as number") << QByteArray(R"({"id":1,"type":"INBOX","name":"x"})") << true;
        QTest::newRow("position as text")
            << QByteArray(R"({"id":"f","type":"X","name":"x","position":"1"})") << true;
        QTest::newRow("parentId as number")
            << QByteArray(R"({"id":"f","type":"X","name":"x","parentId":2})") << true;
        QTest::newRow("null optionals") << QByteArray(
            R"({"id":"f","type":"X","name":"x","parentId":null,"unreadCount":null,"isFavorite":null})")
                                        << false;
    }
    void folderParse()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        bool threw = false;
        try {
            Folder::fromJson(obj(json.constData()));
        } catch (const JsonTypeError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    void folderCopyWith()
    {
        const Folder f = Folder::fromJson(obj(R"({"id":"f","type":"CUSTOM","name":"Projects","parentId":"p",
            "position":4.8,"isSystem":false,"unreadCount":2,"totalCount":9,"accountId":"acc-1","isFavorite":false})"));
        // A fractional position is truncated, 4.8 to 4, not rounded to 5.
        QCOMPARE(f.position, 4);
        // The arguments are positional: favourite flag, name, unread count. Trailing ones left out
        // keep the source's values, so the unread count stays 2.
        const Folder g = f.copyWith(true, kit::OutsideText(QStringLiteral("Renamed")));
        QVERIFY(g.isFavorite);
        QCOMPARE(g.name.rawForWire(), QStringLiteral("Renamed"));
        QCOMPARE(g.unreadCount, 2);
        QCOMPARE(g.parentId, QStringLiteral("p"));
        QCOMPARE(g.totalCount, 9);
        // nullopt means "keep", which leaves 0 free as a real value. Here the unread count goes
        // from 2 to 0 while the name stays "Projects"; treating 0 as "not given" would make it
        // impossible to clear the count.
        const Folder h = f.copyWith(std::nullopt, std::nullopt, 0);
        QCOMPARE(h.unreadCount, 0);
        QCOMPARE(h.name.rawForWire(), QStringLiteral("Projects"));
    }

    void isoDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: absent
        QTest::newRow("Z with ms") << "2024-03-01T10:00:00.123Z"
                                   << "2024-03-01T10:00:00.123Z";
        QTest::newRow("offset") << "2024-03-01T10:00:00+02:00"
                                << "2024-03-01T08:00:00.000Z";
        // A negative offset is added to reach UTC: 10:00 plus 1 h 30 min gives 11:30. The colon in
        // the offset is optional.
        QTest::newRow("negative compact offset") << "2024-03-01T10:00:00-0130"
                                                 << "2024-03-01T11:30:00.000Z";
        QTest::newRow("microseconds kept to ms") << "2024-03-01T10:00:00.123456Z"
                                                 << "2024-03-01T10:00:00.123Z";
        // The digits are a decimal fraction of a second, so .5 is 500 ms and not 5 ms.
        QTest::newRow("one fraction digit") << "2024-03-01T10:00:00.5Z"
                                            << "2024-03-01T10:00:00.500Z";
        QTest::newRow("no seconds") << "2024-03-01T10:00Z"
                                    << "2024-03-01T10:00:00.000Z";
        // Europe/Paris (the tests' zone) is UTC+1 in winter.
        QTest::newRow("no zone is local time") << "2024-01-10T10:00:00"
                                               << "2024-01-10T09:00:00.000Z";
        // Midnight in Paris in winter is 23:00 UTC of the day before, so the written date moves
        // back from the 10th to the 9th.
        QTest::newRow("date only is local midnight") << "2024-01-10"
                                                     << "2024-01-09T23:00:00.000Z";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("word") << "tomorrow"
                              << "";
        QTest::newRow("month 13") << "2024-13-01T00:00:00Z"
                                  << "";
        // Impossible dates are refused, not rolled over into March. The month and hour rows around
        // it hold the same line for their parts.
        QTest::newRow("31 February") << "2024-02-31T00:00:00Z"
                                     << "";
        QTest::newRow("hour 25") << "2024-02-01T25:00:00Z"
                                 << "";
        QTest::newRow("trailing junk") << "2024-02-01T10:00:00Zx"
                                       << "";
        QTest::newRow("space and lower-case zone") << "2024-03-01 10:00:00z"
                                                   << "2024-03-01T10:00:00.000Z";
        // Four leniencies in one text: a lower-case t, a comma before the fraction, a blank before
        // the offset and an offset of hours only. ",25" is 250 ms, and 10:00 less one hour is
        // 09:00.
        QTest::newRow("comma fraction, blank before the offset") << "2024-03-01t10:00:00,25 +01"
                                                                 << "2024-03-01T09:00:00.250Z";
        QTest::newRow("nine fraction digits") << "2024-03-01T10:00:00.123456789Z"
                                              << "2024-03-01T10:00:00.123Z";
        // Nine fraction digits is the limit. A tenth makes the whole text unreadable instead of
        // being ignored.
        QTest::newRow("ten fraction digits") << "2024-03-01T10:00:00.1234567891Z"
                                             << "";
        QTest::newRow("offset of 24 hours") << "2024-03-01T10:00:00+24:00"
                                            << "";
        QTest::newRow("offset minutes cut short") << "2024-03-01T10:00:00+01:3"
                                                  << "";
        QTest::newRow("hour without minutes") << "2024-03-01T10Z"
                                              << "";
        // U+0661 is the Arabic-Indic digit one. Unicode classes it as a digit, so a parser using a
        // general digit test would let it through; only ASCII 0-9 may count.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("2024-03-0\u0661") << "";
    }
    void isoDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto parsed = IsoDateTime::parse(text);
        if (utc.isEmpty()) {
            QVERIFY(!parsed);
        } else {
            // QVERIFY returns from the test when it fails, so the dereference below is reached
            // only with a value present.
            QVERIFY(parsed);
            QCOMPARE(IsoDateTime::write(*parsed), utc);
        }
    }
    void autoReplyReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("start"); // written back in UTC, "" = absent
        QTest::addColumn<QString>("end");
        QTest::newRow("empty object") << QByteArray("{}") << false << ""
                                      << "";
        QTest::newRow("empty start is absent")
            << QByteArray(R"({"enabled":true,"start":"","end":"2025-03-01T10:00:00Z"})") << true << ""
            << "2025-03-01T10:00:00.000Z";
        QTest::newRow("offset kept as the same instant")
            << QByteArray(R"({"start":"2025-03-01T10:00:00+02:00"})") << false << "2025-03-01T08:00:00.000Z"
            << "";
        // Dates are more forgiving here than in MailAccount: the number 17 reads as absent, where
        // a numeric lastSyncAt throws.
        QTest::newRow("unreadable and non-text dates are absent")
            << QByteArray(R"({"start":"tomorrow","end":17})") << false << ""
            << "";
    }
    void autoReplyReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, enabled);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const AutoReplySettings s = AutoReplySettings::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(s.enabled, enabled);
        // An absent date becomes a null QString, which QString equality treats as equal to the
        // empty text in the row.
        QCOMPARE(s.start ? IsoDateTime::write(*s.start) : QString(), start);
        QCOMPARE(s.end ? IsoDateTime::write(*s.end) : QString(), end);
    }

    void autoReplyWritesOnlyWhatIsSet()
    {
        // The output is compared byte for byte, so member order and the lack of whitespace are
        // part of the expectation. Unset members are left out, not written as null.
        QCOMPARE(AutoReplySettings{}.toJson().toJson(), QByteArray(R"({"enabled":false})"));
        AutoReplySettings s;
        s.enabled = true;
        s.message = kit::OutsideText(QStringLiteral("Away"));
        // Noon at an offset of 3600 seconds is 11:00 UTC. Dates are written in UTC with three
        // millisecond digits, whatever offset they were set with.
        s.start = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600);
        s.end = QDateTime(QDate(2025, 3, 2), QTime(8, 30, 0, 250), Qt::UTC);
        QCOMPARE(
            s.toJson().toJson(),
            QByteArray(
                R"({"enabled":true,"message":"Away","start":"2025-03-01T11:00:00.000Z","end":"2025-03-02T08:30:00.250Z"})"));
        // The leniency shown for dates does not extend to the flag: text in enabled throws.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, AutoReplySettings::fromJson(obj(R"({"enabled":"yes"})")));
    }

    void historyImportStatus_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("active");
        // A missing or null status counts as an import still running, so isActive() is true
        // without one.
        QTest::newRow("no status is running") << QByteArray("{}") << false << true;
        QTest::newRow("null status is running") << QByteArray(R"({"status":null})") << false << true;
        // Paused is a kind of active: both answers are true for PAUSED_BUDGET. Code that wants an
        // import making progress has to check both.
        QTest::newRow("paused") << QByteArray(R"({"status":"PAUSED_BUDGET"})") << true << true;
        // Status matching is case sensitive, unlike the transport type, and an unmatched status is
        // treated as inactive.
        QTest::newRow("lower-case paused is neither")
            << QByteArray(R"({"status":"paused_budget"})") << false << false;
        QTest::newRow("done") << QByteArray(R"({"status":"DONE"})") << false << false;
    }
    void historyImportStatus()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, paused);
        QFETCH(bool, active);
        const HistoryImport h = HistoryImport::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(h.isPausedForBudget(), paused);
        QCOMPARE(h.isActive(), active);
    }

    void historyImportCountsAndDrift()
    {
        const HistoryImport h = HistoryImport::fromJson(
            obj(R"({"status":"FAILED","importedCount":12.9,"dailyBudgetBytes":1e9,"lastError":"quota"})"));
        // The count is truncated from 12.9 to 12, and a number in exponent form, 1e9, reads as
        // 1000000000. A number sent as text still throws, as the importedBytes check shows.
        QCOMPARE(h.importedCount, 12);
        QCOMPARE(h.dailyBudgetBytes, 1000000000);
        QCOMPARE(kit::rawForWire(h.lastError), std::optional<QString>(QStringLiteral("quota")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, HistoryImport::fromJson(obj(R"({"importedBytes":"5"})")));

        const ServerDriftVerdict v = ServerDriftVerdict::fromJson(
            obj(R"({"drift":true,"storedImapHost":"imap.old.test","detectedProvider":"M365"})"));
        // Flags missing from the verdict read as false and a missing host stays absent, so a
        // partial answer is valid. A flag of the wrong type is not.
        QVERIFY(v.drift);
        QVERIFY(!v.adopted);
        QVERIFY(!v.oauthConsentRequired);
        QCOMPARE(v.storedImapHost, std::optional<QString>(QStringLiteral("imap.old.test")));
        QVERIFY(!v.detectedImapHost);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ServerDriftVerdict::fromJson(obj(R"({"drift":"yes"})")));
    }

    void lastSyncLabels_data()
    {
        QTest::addColumn<qint64>("msAgo"); // -1 = never synced
        QTest::addColumn<QString>("label");
        QTest::newRow("never") << qint64(-1) << "never";
        // Units are rounded down and the next one starts exactly on its boundary: 59,900 ms is
        // still "now", 60,000 ms is one minute, and 3,599,000 ms is 59 minutes.
        QTest::newRow("59.9 s") << qint64(59'900) << "now";
        // A sync time ahead of the clock, here by 5,000 seconds, reads as "now" and never as a
        // negative count.
        QTest::newRow("in the future") << qint64(-5'000'000) << "now";
        QTest::newRow("60 s") << qint64(60'000) << "min 1";
        QTest::newRow("59 min 59 s") << qint64(3'599'000) << "min 59";
        QTest::newRow("1 h") << qint64(3'600'000) << "h 1";
        QTest::newRow("23 h 59 min") << qint64((23 * 60 + 59) * 60'000LL) << "h 23";
        // From 24 hours on the label gives a date and time. The test's clock stands at 3 February
        // 09:05, so a day earlier is 02/02 09:05.
        QTest::newRow("24 h") << qint64(24 * 3'600'000LL) << "at 02/02 09:05";
    }
    void lastSyncLabels()
    {
        QFETCH(qint64, msAgo);
        QFETCH(QString, label);
        // Each branch gets its own distinct wording, so a wrong branch shows up in the compared
        // text. The last three are callables because their wording depends on a number or on a
        // date and time.
        const LastSyncLabels labels{QStringLiteral("never"), QStringLiteral("now"),
                                    [](int n) { return QStringLiteral("min %1").arg(n); },
                                    [](int n) { return QStringLiteral("h %1").arg(n); },
                                    [](const QString &d, const QString &t) {
                                        return QStringLiteral("at %1 %2").arg(d, t);
                                    }};
        // The current time is passed in, which keeps the thresholds exact and independent of when
        // the test runs.
        const QDateTime now(QDate(2025, 2, 3), QTime(9, 5), Qt::LocalTime);
        std::optional<QDateTime> at;
        // For -1 the optional stays empty, the "never synced" input. That value is therefore
        // reserved and cannot stand for a sync one millisecond ahead.
        if (msAgo != -1)
            at = now.addMSecs(-msAgo);
        QCOMPARE(lastSyncLabel(at, labels, now), label);
    }

    void lastSyncLabelFromTheCatalogue()
    {
        const QDateTime now(QDate(2025, 2, 10), QTime(12, 0), Qt::LocalTime);
        const AppL10n en = lookupAppL10n(L10nLocale(QStringLiteral("en")));
        QCOMPARE(lastSyncLabelL10n(std::nullopt, en, now), QStringLiteral("never synced"));
        QCOMPARE(lastSyncLabelL10n(now.addSecs(-300), en, now), QStringLiteral("synced 5 min ago"));
        QCOMPARE(lastSyncLabelL10n(now.addSecs(-7200), en, now), QStringLiteral("synced 2 h ago"));
        const QDateTime feb3(QDate(2025, 2, 3), QTime(9, 5), Qt::LocalTime);
        // The sync time goes in as UTC but the label must show local time, 09:05 again. 3 February
        // appearing as 03/02 also fixes the order as day before month, which 02/02 in the table
        // above cannot show.
        QCOMPARE(lastSyncLabelL10n(feb3.toUTC(), en, now), QStringLiteral("synced on 03/02 at 09:05"));
    }
};

RZ_TEST_CLASS(AccountModelsTest)
#include "account_models_test.moc"
