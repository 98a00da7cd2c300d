// The outbox store: payload format, queue order, status changes, refused duplicates and
// rows that cannot be read.
#include "core/storage/mail_outbox_store.h"
#include "core/storage/outbox_messages_companion.h"
#include "support/storage_test_support.h"
#include "support/test_group.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Subject, bodyHtml, importance, cc and bcc keep their defaults, and the id is made from the key:
// k gives outbox-k. Two calls with the same arguments give equal messages, which
// duplicateIdIsRefused relies on.
OutboxMessage message(const QString &key, qint64 createdAtMs, const QString &account = QStringLiteral("acc-1"))
{
    OutboxMessage m;
    m.id = QStringLiteral("outbox-") + key;
    m.accountId = account;
    m.idempotencyKey = key;
    m.to = {QStringLiteral("bob@example.test"), QStringLiteral("carol@example.test")};
    m.bodyText = QStringLiteral("Hello");
    m.createdAt = QDateTime::fromMSecsSinceEpoch(createdAtMs, Qt::UTC);
    return m;
}

// Reduces a list to its ids in the order given, so that a test of order compares just that.
QStringList ids(const QList<OutboxMessage> &list)
{
    QStringList out;
    for (const OutboxMessage &m : list)
        out << m.id;
    return out;
}

} // namespace

// Each test starts with an empty database in its own folder and a store over it. Messages go in
// through enqueue(), or straight into the table where the store could not produce the row, and the
// results are read both as messages from the store and as plain rows.
class MailOutboxStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void payloadHasFixedMembersAndReadsBack();
    void payloadItemsOfOtherTypesAreDropped();
    void pendingAndAccountOrders();
    void failedThenPendingKeepsQueuePlaceAndAttempts();
    void claimOnlyWhilePending_data();
    void claimOnlyWhilePending();
    void duplicateIdIsRefused();
    void unreadableRowDoesNotHideOthers();
    void removeAndClear();
    void unopenableDatabase();

private:
    // Reads the table past the store and so also shows rows that pending() leaves out, failed and
    // unreadable ones. The callers take first() only where a single row is expected, as no order
    // is asked for.
    QList<OutboxMessageRow> rows() { return awaitResult(db_->getAll<OutboxMessageRow>()); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<LocalDatabase> db_;
    std::unique_ptr<MailOutboxStore> store_;
};

void MailOutboxStoreTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    const QString folder = dir_->path();
    db_ = LocalDatabase::open([folder] { return folder; });
    store_ = std::make_unique<MailOutboxStore>(db_);
}

void MailOutboxStoreTest::cleanup()
{
    // The store shares ownership of the database, so it goes first, then the database, and the
    // folder last, when nothing holds the file open any more.
    store_.reset();
    db_.reset();
    dir_.reset();
}

void MailOutboxStoreTest::payloadHasFixedMembersAndReadsBack()
{
    OutboxMessage m = message(QStringLiteral("k1"), 1000);
    m.to = {QStringLiteral("bob@example.test")};
    awaitResult(store_->enqueue(m));
    const QList<OutboxMessageRow> stored = rows();
    QCOMPARE(stored.size(), 1);
    // The text is compared exactly, so the order of the members is part of the format. Lists
    // without entries are written as [] and unset fields as null; no member is left out.
    QCOMPARE(stored.first().payload,
             QStringLiteral(R"({"to":["bob@example.test"],"cc":[],"bcc":[],"subject":null,"bodyHtml":null,)"
                            R"("bodyText":"Hello","importance":null})"));
    QCOMPARE(stored.first().createdAtMs, 1000);
    QCOMPARE(stored.first().status, QStringLiteral("PENDING"));
    QCOMPARE(stored.first().attempts, 0);
    QCOMPARE(stored.first().lastError, std::nullopt);

    const QList<OutboxMessage> read = awaitResult(store_->pending());
    QCOMPARE(read.size(), 1);
    // Compares the whole message, so every field that takes part in the comparison has to survive
    // the way through the payload and back.
    QCOMPARE(read.first(), m);
    QCOMPARE(read.first().toSummary(), QStringLiteral("bob@example.test"));
    QVERIFY(!read.first().isFailed());
}

void MailOutboxStoreTest::payloadItemsOfOtherTypesAreDropped()
{
    // Goes past enqueue(), which takes typed fields and could not write such a payload.
    awaitResult(db_->insert(OutboxMessagesCompanion::insert(
        QStringLiteral("outbox-k"), QStringLiteral("acc-1"), QStringLiteral("k"),
        QStringLiteral(
            R"({"to":["a@example.test",5,null,"b@example.test"],"cc":null,"subject":7,"bodyHtml":"<p>x</p>"})"),
        5, QStringLiteral("PENDING"))));
    const QList<OutboxMessage> read = awaitResult(store_->pending());
    QCOMPARE(read.size(), 1);
    // The number and the null are dropped and the two addresses keep their order. Below, a null or
    // missing list reads as empty, and a subject that is a number, like a missing bodyText, reads
    // as unset. None of this makes the row unreadable.
    QCOMPARE(read.first().to,
             (QStringList{QStringLiteral("a@example.test"), QStringLiteral("b@example.test")}));
    QVERIFY(read.first().cc.isEmpty());
    QVERIFY(read.first().bcc.isEmpty());
    QCOMPARE(read.first().subject, std::nullopt);
    QCOMPARE(read.first().bodyHtml, std::optional<QString>(QStringLiteral("<p>x</p>")));
    QCOMPARE(read.first().bodyText, std::nullopt);
}

void MailOutboxStoreTest::pendingAndAccountOrders()
{
    // Put in out of order on purpose, with times 3000, 1000, 2000 and 500, so that the order of
    // insertion cannot pass for the order by time.
    awaitResult(store_->enqueue(message(QStringLiteral("c"), 3000)));
    awaitResult(store_->enqueue(message(QStringLiteral("a"), 1000)));
    awaitResult(store_->enqueue(message(QStringLiteral("b"), 2000)));
    awaitResult(store_->enqueue(message(QStringLiteral("z"), 500, QStringLiteral("acc-2"))));
    awaitResult(store_->markFailed(QStringLiteral("outbox-b"), QStringLiteral("Refuse")));

    // The send queue covers all accounts, oldest first: z at 500, a at 1000, c at 3000. The failed
    // b is left out.
    QCOMPARE(ids(awaitResult(store_->pending())),
             (QStringList{QStringLiteral("outbox-z"), QStringLiteral("outbox-a"),
                          QStringLiteral("outbox-c")}));
    // The list of one account runs the other way, newest first, and includes failed messages: c,
    // b, a. Index 1 below is therefore b.
    const QList<OutboxMessage> mine = awaitResult(store_->forAccount(QStringLiteral("acc-1")));
    QCOMPARE(ids(mine), (QStringList{QStringLiteral("outbox-c"), QStringLiteral("outbox-b"),
                                     QStringLiteral("outbox-a")}));
    QVERIFY(mine.at(1).isFailed());
    QCOMPARE(mine.at(1).lastError, std::optional<QString>(QStringLiteral("Refuse")));
    QVERIFY(awaitResult(store_->forAccount(QStringLiteral("acc-3"))).isEmpty());
}

void MailOutboxStoreTest::failedThenPendingKeepsQueuePlaceAndAttempts()
{
    awaitResult(store_->enqueue(message(QStringLiteral("k"), 1000)));
    // Two attempts are counted, so that the 2 checked at the end can be told from a count set back
    // to 0.
    awaitResult(store_->incrementAttempts(QStringLiteral("outbox-k")));
    awaitResult(store_->incrementAttempts(QStringLiteral("outbox-k")));
    awaitResult(store_->markFailed(QStringLiteral("outbox-k"), QStringLiteral("Destinataire inconnu")));
    QCOMPARE(rows().first().status, QStringLiteral("FAILED"));
    // Clears the error and sets the status back, but leaves the creation time alone. Since the
    // queue is ordered by that time, the message returns to its old place.
    awaitResult(store_->markPending(QStringLiteral("outbox-k")));

    const OutboxMessageRow row = rows().first();
    QCOMPARE(row.status, QStringLiteral("PENDING"));
    QCOMPARE(row.lastError, std::nullopt);
    QCOMPARE(row.createdAtMs, 1000);
    QCOMPARE(row.attempts, 2);
}

void MailOutboxStoreTest::claimOnlyWhilePending_data()
{
    QTest::addColumn<QString>("before"); // what happened to the row since the queue was read
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<qint64>("attempts"); // -1: the row is gone
    // A successful claim counts as an attempt, hence 1 and not 0. In the row for a refused message
    // the count has to stay at 0, as a claim that fails must not change the row.
    QTest::newRow("still pending") << QString() << true << qint64(1);
    QTest::newRow("removed") << QStringLiteral("remove") << false << qint64(-1);
    QTest::newRow("account cleared") << QStringLiteral("clearAccount") << false << qint64(-1);
    QTest::newRow("refused") << QStringLiteral("markFailed") << false << qint64(0);
}

void MailOutboxStoreTest::claimOnlyWhilePending()
{
    QFETCH(QString, before);
    QFETCH(bool, claimed);
    QFETCH(qint64, attempts);
    awaitResult(store_->enqueue(message(QStringLiteral("k"), 1000)));
    if (before == QLatin1String("remove"))
        awaitResult(store_->remove(QStringLiteral("outbox-k")));
    else if (before == QLatin1String("clearAccount"))
        awaitResult(store_->clearAccount(QStringLiteral("acc-1")));
    else if (before == QLatin1String("markFailed"))
        awaitResult(store_->markFailed(QStringLiteral("outbox-k"), QStringLiteral("x")));

    // The answer depends on the state of the row at this moment, not on the queue as it was read
    // before. A message removed or refused in between is not claimed.
    QCOMPARE(awaitResult(store_->claim(QStringLiteral("outbox-k"))), claimed);
    const QList<OutboxMessageRow> left = rows();
    QCOMPARE(left.isEmpty() ? qint64(-1) : qint64(left.first().attempts), attempts);
}

void MailOutboxStoreTest::duplicateIdIsRefused()
{
    awaitResult(store_->enqueue(message(QStringLiteral("k"), 1000)));
    // Same id, but another time and subject, so that an overwritten row would differ from the
    // first message in the comparison at the end.
    OutboxMessage again = message(QStringLiteral("k"), 9000);
    again.subject = QStringLiteral("Changed");
    QVERIFY(!failureOf(store_->enqueue(again)).isEmpty());
    const QList<OutboxMessage> read = awaitResult(store_->pending());
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first(), message(QStringLiteral("k"), 1000));
}

void MailOutboxStoreTest::unreadableRowDoesNotHideOthers()
{
    awaitResult(store_->enqueue(message(QStringLiteral("a"), 1000)));
    // The bad row, a JSON array in place of an object, lies in time between a and b. A read that
    // stopped at it would lose b, or a in the list that runs newest first.
    awaitResult(db_->insert(OutboxMessagesCompanion::insert(QStringLiteral("outbox-bad"),
                                                            QStringLiteral("acc-1"), QStringLiteral("bad"),
                                                            QStringLiteral("[\"not an object\"]"), 1500,
                                                            QStringLiteral("PENDING"))));
    awaitResult(store_->enqueue(message(QStringLiteral("b"), 2000)));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                                           QStringLiteral("^Ligne outbox outbox-bad illisible, ignoree : ")));
    QCOMPARE(ids(awaitResult(store_->pending())),
             (QStringList{QStringLiteral("outbox-a"), QStringLiteral("outbox-b")}));
    // Announced a second time because each announcement covers one message, and both reads come
    // across the bad row.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                                           QStringLiteral("^Ligne outbox outbox-bad illisible, ignoree : ")));
    QCOMPARE(awaitResult(store_->forAccount(QStringLiteral("acc-1"))).size(), 2);
    QCOMPARE(rows().size(), 3); // left in place for the user to see it go
}

void MailOutboxStoreTest::removeAndClear()
{
    awaitResult(store_->enqueue(message(QStringLiteral("a"), 1000)));
    awaitResult(store_->enqueue(message(QStringLiteral("b"), 2000)));
    awaitResult(store_->enqueue(message(QStringLiteral("c"), 3000, QStringLiteral("acc-2"))));
    awaitResult(store_->remove(QStringLiteral("outbox-a")));
    // Removing an id that does not exist passes quietly and leaves the other rows alone.
    awaitResult(store_->remove(QStringLiteral("outbox-missing")));
    QCOMPARE(ids(awaitResult(store_->pending())),
             (QStringList{QStringLiteral("outbox-b"), QStringLiteral("outbox-c")}));
    awaitResult(store_->clearAccount(QStringLiteral("acc-1")));
    QCOMPARE(ids(awaitResult(store_->pending())), QStringList{QStringLiteral("outbox-c")});
    awaitResult(store_->clearAll());
    // Checked on the table and not through pending(), which would also be empty if only failed
    // rows were left.
    QVERIFY(rows().isEmpty());
}

void MailOutboxStoreTest::unopenableDatabase()
{
    QFile blocker(dir_->filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir_->filePath(QStringLiteral("plain-file/support"));
    MailOutboxStore store(LocalDatabase::open([folder] { return folder; }));

    // Enqueueing reports its failure, so the caller learns that the message was not stored. The
    // operations below only log theirs.
    QVERIFY(!failureOf(store.enqueue(message(QStringLiteral("k"), 1))).isEmpty());
    const struct {
        const char *pattern;
        QtMsgType type;
    } expected[] = {
        {"^Lecture outbox echouee : ", QtWarningMsg},
        {"^Lecture outbox compte acc-1 echouee : ", QtWarningMsg},
        {"^Comptage tentative outbox outbox-k echoue : ", QtDebugMsg},
        {"^Reservation outbox outbox-k echouee : ", QtWarningMsg},
        {"^Marquage echec outbox outbox-k echoue : ", QtWarningMsg},
        {"^Remise en attente outbox outbox-k echouee : ", QtWarningMsg},
        {"^Retrait outbox outbox-k echoue : ", QtWarningMsg},
        {"^Purge outbox du compte acc-1 echouee : ", QtWarningMsg},
        {"^Purge outbox echouee : ", QtWarningMsg},
    };
    // The entries stand in the order of the calls below. An announced message that never comes
    // fails the test, so every one of these operations has to log its own failure at the level
    // given.
    for (const auto &e : expected)
        QTest::ignoreMessage(e.type, QRegularExpression(QString::fromLatin1(e.pattern)));
    QVERIFY(awaitResult(store.pending()).isEmpty());
    QVERIFY(awaitResult(store.forAccount(QStringLiteral("acc-1"))).isEmpty());
    awaitResult(store.incrementAttempts(QStringLiteral("outbox-k")));
    // A claim that could not be carried out answers false, just like one for a row that is gone.
    QVERIFY(!awaitResult(store.claim(QStringLiteral("outbox-k"))));
    awaitResult(store.markFailed(QStringLiteral("outbox-k"), QStringLiteral("x")));
    awaitResult(store.markPending(QStringLiteral("outbox-k")));
    awaitResult(store.remove(QStringLiteral("outbox-k")));
    awaitResult(store.clearAccount(QStringLiteral("acc-1")));
    awaitResult(store.clearAll());
}

RZ_TEST_CLASS(MailOutboxStoreTest)

#include "mail_outbox_store_test.moc"
