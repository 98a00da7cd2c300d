// The message cache over its store: per-folder first pages, bodies, the 500-row bound per
// account, unreadable payloads, and a database that cannot open.
#include "core/storage/cached_bodies_companion.h"
#include "core/storage/cached_summaries_companion.h"
#include "core/storage/mail_cache_store.h"
#include "features/messages/data/message_cache.h"
#include "support/storage_test_support.h"
#include "support/test_group.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both the fake clock's start and the base of the received dates, which lets the tests compare
// cached-at times exactly.
const QDateTime kStart(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);

// The received date has no default, so a caller must say std::nullopt to get an undated message;
// the sent date is the one that may be left out.
MessageSummary summary(const QString &id, std::optional<QDateTime> receivedAt,
                       std::optional<QDateTime> sentAt = std::nullopt)
{
    MessageSummary s;
    s.id = id;
    s.accountId = QStringLiteral("acc-1");
    s.folderId = QStringLiteral("INBOX");
    s.subject = kit::OutsideText(QStringLiteral("Subject ") + id);
    s.fromAddress = kit::OutsideText(QStringLiteral("alice@example.test"));
    s.receivedAt = receivedAt;
    s.sentAt = sentAt;
    return s;
}

// n summaries "<prefix>-<i>", received i minutes after the start.
QList<MessageSummary> page(const QString &prefix, int n)
{
    // Index 0 is the oldest, so it is the first to be trimmed, and a read gives the reverse of
    // this order: page("m", 3) comes back as m-2, m-1, m-0.
    QList<MessageSummary> out;
    for (int i = 0; i < n; ++i)
        out.append(summary(QStringLiteral("%1-%2").arg(prefix).arg(i), kStart.addSecs(60 * i)));
    return out;
}

// Every body made here has the same received date, so in the bound test only the time of caching
// sets one apart from another.
MessageDetail detail(const QString &id)
{
    MessageDetail d;
    d.id = id;
    d.accountId = QStringLiteral("acc-1");
    d.folderId = QStringLiteral("INBOX");
    d.direction = QStringLiteral("INBOUND");
    d.bodyText = QStringLiteral("Hello");
    d.receivedAt = kStart;
    return d;
}

QStringList ids(const QList<MessageSummary> &list)
{
    QStringList out;
    for (const MessageSummary &s : list)
        out << s.id;
    return out;
}

} // namespace

// Each test writes through cache_, which works over store_ and db_, and reads back the same way.
// Rows the cache would not write itself go in through db_, and the purges go to store_ directly.
// Time moves only when a test advances clock_.
class MessageCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readsNewestReceivedFirstWithUndatedLast();
    void emptyListKeepsEarlierRows();
    void rewriteReplacesFolderAndMovesMessages();
    void trimKeepsNewestFiveHundred_data();
    void trimKeepsNewestFiveHundred();
    void unreadablePayloadsAreSkipped();
    void bodiesAcrossAccountsAndTheirBound();
    void clearAccountAndAll();
    void unopenableDatabaseOnlyLogs();

private:
    // Members are destroyed in reverse order of declaration, so the directory, declared first,
    // outlives the database whose files it holds.
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<LocalDatabase> db_;
    std::shared_ptr<kit::FakeClock> clock_;
    std::shared_ptr<MailCacheStore> store_;
    std::unique_ptr<MessageCache> cache_;
};

void MessageCacheTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    const QString folder = dir_->path();
    // open() takes a function that yields the folder, not the path itself. The lambda copies the
    // string, so it doesn't depend on this local staying alive.
    db_ = LocalDatabase::open([folder] { return folder; });
    clock_ = std::make_shared<kit::FakeClock>(kStart);
    // The store stamps its rows from this clock. The test keeps a share of it so that it can
    // advance the time between writes.
    store_ = std::make_shared<MailCacheStore>(db_, clock_);
    cache_ = std::make_unique<MessageCache>(store_);
}

// Lets go from the top layer down, so nothing in the fixture still holds the database when the
// temporary directory is deleted. The clock may stay, since init() replaces it.
void MessageCacheTest::cleanup()
{
    cache_.reset();
    store_.reset();
    db_.reset();
    dir_.reset();
}

void MessageCacheTest::readsNewestReceivedFirstWithUndatedLast()
{
    // Written out of order on purpose. The message with only a sent date is placed by that date:
    // 30 seconds falls between "old" at 0 and "new" at 60. The one with neither date goes last.
    const QList<MessageSummary> written{
        summary(QStringLiteral("old"), kStart),
        summary(QStringLiteral("undated"), std::nullopt),
        summary(QStringLiteral("sent-only"), std::nullopt, kStart.addSecs(30)),
        summary(QStringLiteral("new"), kStart.addSecs(60)),
    };
    awaitResult(cache_->cacheSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"), written));
    const QList<MessageSummary> read = awaitResult(
        cache_->cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX")));
    QCOMPARE(ids(read), (QStringList{QStringLiteral("new"), QStringLiteral("sent-only"),
                                     QStringLiteral("old"), QStringLiteral("undated")}));
    // Compares whole summaries, not just ids, so the fields must survive the trip through the
    // stored payload.
    QCOMPARE(read.first(), written.last());
    QCOMPARE(awaitResult(cache_->summariesCachedAt(QStringLiteral("acc-1"), QStringLiteral("INBOX"))),
             std::optional<QDateTime>(kStart));
    // A folder that was never written has no cached-at time, which tells it apart from one that
    // has been cached.
    QCOMPARE(awaitResult(cache_->summariesCachedAt(QStringLiteral("acc-1"), QStringLiteral("SENT"))),
             std::nullopt);
    QVERIFY(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-2"), QStringLiteral("INBOX"))).isEmpty());
}

void MessageCacheTest::emptyListKeepsEarlierRows()
{
    awaitResult(cache_->cacheSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"),
                                       page(QStringLiteral("m"), 3)));
    // Moves the clock so that a changed stamp would show: had the empty write counted, the time
    // read below would be 09:05 and not 09:00.
    clock_->advance(std::chrono::minutes(5));
    awaitResult(cache_->cacheSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"), {}));
    QCOMPARE(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"))).size(), 3);
    QCOMPARE(awaitResult(cache_->summariesCachedAt(QStringLiteral("acc-1"), QStringLiteral("INBOX"))),
             std::optional<QDateTime>(kStart));
}

void MessageCacheTest::rewriteReplacesFolderAndMovesMessages()
{
    const QString acc = QStringLiteral("acc-1");
    awaitResult(cache_->cacheSummaries(acc, QStringLiteral("INBOX"), page(QStringLiteral("m"), 3)));
    // The new first page no longer holds m-0.
    awaitResult(cache_->cacheSummaries(acc, QStringLiteral("INBOX"), page(QStringLiteral("m"), 3).mid(1)));
    // A write replaces the folder's rows and doesn't merge with them, so m-0 disappears because
    // the second page left it out.
    QCOMPARE(ids(awaitResult(cache_->cachedSummaries(acc, QStringLiteral("INBOX")))),
             (QStringList{QStringLiteral("m-2"), QStringLiteral("m-1")}));
    // A message listed in another folder moves there.
    awaitResult(
        cache_->cacheSummaries(acc, QStringLiteral("ARCHIVE"), {summary(QStringLiteral("m-1"), kStart)}));
    // INBOX was not written again, yet it loses m-1: within the account a message has one summary
    // row, and the latest listing decides its folder.
    QCOMPARE(ids(awaitResult(cache_->cachedSummaries(acc, QStringLiteral("INBOX")))),
             QStringList{QStringLiteral("m-2")});
    QCOMPARE(ids(awaitResult(cache_->cachedSummaries(acc, QStringLiteral("ARCHIVE")))),
             QStringList{QStringLiteral("m-1")});
}

// Each write is a (folder, page size) made a minute after the previous one; the newest
// write survives whole and, within a write, the most recently received messages win.
void MessageCacheTest::trimKeepsNewestFiveHundred_data()
{
    // The first three columns run in parallel, one entry per write. The expected sizes are read
    // after all the writes are done, and an empty dropped id means nothing should be lost.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("expectedPerFolder");
    QTest::addColumn<QString>("droppedId");

    // One row too many within a single write: all share one stamp, so the received date decides
    // and A-0, the oldest, goes.
    QTest::newRow("one write of 501")
        << QStringList{QStringLiteral("A")} << QList<int>{501} << QList<int>{500} << QStringLiteral("A-0");
    // 300 + 201 = 501. The write to B is the later one and stays whole, so the one surplus row
    // comes out of A, leaving 299.
    QTest::newRow("300 then 201 in another folder")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << QList<int>{300, 201}
        << QList<int>{299, 201} << QStringLiteral("A-0");
    // 200 + 200 + 101 = 501, and only the earliest write, A, pays for the surplus.
    QTest::newRow("three writes") << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}
                                  << QList<int>{200, 200, 101} << QList<int>{199, 200, 101}
                                  << QStringLiteral("A-0");
    // The second write replaces the first, so the account holds 500 rows and not 1,000. Both
    // expected sizes describe the same folder.
    QTest::newRow("exactly 500, rewritten") << QStringList{QStringLiteral("A"), QStringLiteral("A")}
                                            << QList<int>{500, 500} << QList<int>{500, 500} << QString();
}

void MessageCacheTest::trimKeepsNewestFiveHundred()
{
    QFETCH(QStringList, folders);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, expectedPerFolder);
    QFETCH(QString, droppedId);

    const QString acc = QStringLiteral("acc-1");
    // Another account's rows never count against this one.
    awaitResult(
        cache_->cacheSummaries(QStringLiteral("acc-2"), QStringLiteral("A"), page(QStringLiteral("x"), 10)));
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // Gives each write its own stamp; with equal stamps there would be no newest write for the
        // trim to favour.
        clock_->advance(std::chrono::minutes(1));
        awaitResult(cache_->cacheSummaries(acc, folders[i], page(folders[i], sizes[i])));
    }
    int total = 0;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QList<MessageSummary> rows = awaitResult(cache_->cachedSummaries(acc, folders[i]));
        QCOMPARE(rows.size(), expectedPerFolder[i]);
        if (!droppedId.isEmpty())
            QVERIFY(!ids(rows).contains(droppedId));
        // Counts a folder written twice in a row only once. This compares with the previous entry
        // alone, so a folder repeated in a row of data must stand next to itself.
        if (i == 0 || folders[i] != folders[i - 1])
            total += rows.size();
    }
    QCOMPARE(total, 500);
    QCOMPARE(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-2"), QStringLiteral("A"))).size(), 10);
}

void MessageCacheTest::unreadablePayloadsAreSkipped()
{
    awaitResult(cache_->cacheSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"),
                                       page(QStringLiteral("m"), 2)));
    // Four ways to fail: text that isn't JSON, JSON that isn't an object, an object with no id,
    // and an id of the wrong type.
    const QStringList bad{QStringLiteral("not json"), QStringLiteral("[1,2]"),
                          QStringLiteral("{\"subject\":\"no id\"}"),
                          QStringLiteral("{\"id\":5,\"accountId\":\"acc-1\",\"folderId\":\"INBOX\"}")};
    for (qsizetype i = 0; i < bad.size(); ++i) {
        // Goes straight to the database, because the cache writes only payloads it has built from
        // real messages.
        awaitResult(db_->insert(CachedSummariesCompanion::insert(QStringLiteral("bad-%1").arg(i),
                                                                 QStringLiteral("acc-1"),
                                                                 QStringLiteral("INBOX"), 1, 1, bad[i])));
        awaitResult(db_->insert(CachedBodiesCompanion::insert(QStringLiteral("bad-%1").arg(i),
                                                              QStringLiteral("acc-1"), 1, bad[i])));
    }
    // The folder now holds six rows, and the two good ones are still returned: a bad row is left
    // out without failing the whole read.
    QCOMPARE(ids(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX")))),
             (QStringList{QStringLiteral("m-1"), QStringLiteral("m-0")}));
    // A damaged body reads the same as one that was never cached, so callers have a single case to
    // handle.
    for (qsizetype i = 0; i < bad.size(); ++i)
        QCOMPARE(awaitResult(cache_->cachedBody(QStringLiteral("bad-%1").arg(i))), std::nullopt);
}

void MessageCacheTest::bodiesAcrossAccountsAndTheirBound()
{
    MessageDetail other = detail(QStringLiteral("other"));
    other.accountId = QStringLiteral("acc-2");
    awaitResult(cache_->cacheBody(QStringLiteral("acc-2"), other));
    // Bodies are looked up by message id alone; no account is passed to the read.
    QCOMPARE(awaitResult(cache_->cachedBody(QStringLiteral("other"))), std::optional<MessageDetail>(other));
    QCOMPARE(awaitResult(cache_->cachedBody(QStringLiteral("missing"))), std::nullopt);

    // One write more than the bound, a second apart. The cached-at stamps rank them, so b-0 is the
    // one to go while b-1 and b-500 stay.
    for (int i = 0; i < 501; ++i) {
        clock_->advance(std::chrono::seconds(1));
        awaitResult(cache_->cacheBody(QStringLiteral("acc-1"), detail(QStringLiteral("b-%1").arg(i))));
    }
    QCOMPARE(awaitResult(cache_->cachedBody(QStringLiteral("b-0"))), std::nullopt);
    QVERIFY(awaitResult(cache_->cachedBody(QStringLiteral("b-1"))));
    QVERIFY(awaitResult(cache_->cachedBody(QStringLiteral("b-500"))));
    // This body has the oldest stamp of all and still survives, as the 501 writes belonged to the
    // other account.
    QVERIFY(awaitResult(cache_->cachedBody(QStringLiteral("other"))));
}

void MessageCacheTest::clearAccountAndAll()
{
    awaitResult(cache_->cacheSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"),
                                       page(QStringLiteral("m"), 2)));
    awaitResult(cache_->cacheSummaries(QStringLiteral("acc-2"), QStringLiteral("INBOX"),
                                       page(QStringLiteral("n"), 2)));
    // Summaries and bodies are both filled for both accounts, so the purge below must show that it
    // clears both kinds for one account and neither for the other.
    awaitResult(cache_->cacheBody(QStringLiteral("acc-1"), detail(QStringLiteral("m-0"))));
    awaitResult(cache_->cacheBody(QStringLiteral("acc-2"), detail(QStringLiteral("n-0"))));

    // The purge is called on the store, and the cache sees it at once: its reads go to the store
    // and keep no copy of their own.
    awaitResult(store_->clearAccount(QStringLiteral("acc-1")));
    QVERIFY(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"))).isEmpty());
    QCOMPARE(awaitResult(cache_->cachedBody(QStringLiteral("m-0"))), std::nullopt);
    QCOMPARE(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-2"), QStringLiteral("INBOX"))).size(), 2);
    QVERIFY(awaitResult(cache_->cachedBody(QStringLiteral("n-0"))));

    awaitResult(store_->clearAll());
    QVERIFY(awaitResult(cache_->cachedSummaries(QStringLiteral("acc-2"), QStringLiteral("INBOX"))).isEmpty());
    QCOMPARE(awaitResult(cache_->cachedBody(QStringLiteral("n-0"))), std::nullopt);
}

// Every operation must finish normally on a database that can't open: writes and purges do
// nothing, reads give an empty result, and a log line is the only trace.
void MessageCacheTest::unopenableDatabaseOnlyLogs()
{
    // A plain file where a parent directory is needed: no folder can be created beneath it, so
    // opening fails on any platform.
    QFile blocker(dir_->filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir_->filePath(QStringLiteral("plain-file/support"));
    auto store = std::make_shared<MailCacheStore>(LocalDatabase::open([folder] { return folder; }), clock_);
    MessageCache cache(store);

    // ignoreMessage has to come before the call that logs. It also works as a check, since Qt Test
    // fails the function if the announced message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^Ecriture cache resumes acc-1/INBOX echouee : cannot create")));
    awaitResult(
        cache.cacheSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"), page(QStringLiteral("m"), 2)));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Lecture cache resumes acc-1/INBOX echouee : ")));
    QVERIFY(awaitResult(cache.cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("INBOX"))).isEmpty());
    // The level must match as well as the text: this read and the body read log at debug level,
    // while the others here log warnings.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Lecture cachedAt acc-1/INBOX echouee : ")));
    QCOMPARE(awaitResult(cache.summariesCachedAt(QStringLiteral("acc-1"), QStringLiteral("INBOX"))),
             std::nullopt);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Ecriture cache corps m-0 echouee : ")));
    awaitResult(cache.cacheBody(QStringLiteral("acc-1"), detail(QStringLiteral("m-0"))));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Lecture cache corps m-0 echouee : ")));
    QCOMPARE(awaitResult(cache.cachedBody(QStringLiteral("m-0"))), std::nullopt);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Purge du cache du compte acc-1 echouee : ")));
    // The purges run on the same store, which shows that they too report the failure by logging
    // and not by throwing.
    awaitResult(store->clearAccount(QStringLiteral("acc-1")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Purge totale du cache echouee : ")));
    awaitResult(store->clearAll());
}

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file.
RZ_TEST_CLASS(MessageCacheTest)

#include "message_cache_test.moc"
