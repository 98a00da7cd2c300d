// The outbox replay against the local suite server: queue order, refusals and their reasons,
// passes that stop when the service is unreachable, the retry timer, one pass at a time and
// resends that the server recognises by their idempotency key.
#include "mail_fixture.h"
#include "support/test_group.h"

#include "core/realtime/recent_own_sends.h"
#include "core/storage/outbox_message_row.h"
#include "features/messages/application/is_transient_offline.h"
#include "features/messages/application/mail_outbox_service.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <atomic>
#include <memory>

using localsuite::FaultRule;

namespace {

// Runs the outbox replay end to end: rows are written to the client's outbox, a pass is started
// through drain, enqueue, retry or the timer, and the result is read on both sides, in the
// client's rows and in the keys the in-process server has stored. Each test has a fresh fixture
// and a service built on its outbox, repository and bus. Faults are tied to one message's
// idempotency key, so a chosen message fails or waits while its neighbours go through. Tests that
// look at a pass midway hold the answer back with a shared flag, act, clear the flag and then
// await the pass.
const QString kSendPath = QStringLiteral("/api/v1/accounts/acc-1/messages");

// The id and the idempotency key both come from "key", so two messages made with the same key
// collide in the outbox. "createdAtMs" sets the place in the replay: a message at 1000 is tried
// before one at 2000. The status is left at its default, which the tests count on being pending.
OutboxMessage queued(const QString &key, qint64 createdAtMs)
{
    OutboxMessage m;
    m.id = QStringLiteral("outbox-") + key;
    m.accountId = MailFixture::account;
    m.idempotencyKey = key;
    m.to = {QStringLiteral("bob@example.test")};
    m.subject = QStringLiteral("Queued ") + key;
    m.bodyText = QStringLiteral("Body of ") + key;
    m.createdAt = QDateTime::fromMSecsSinceEpoch(createdAtMs, Qt::UTC);
    return m;
}

// A fault on the send route for one message only (matched on its idempotency key).
FaultRule sendFault(const QString &key, int status, int count = 1)
{
    FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = kSendPath;
    // With status 0 the server handles the send as usual; such a rule is used for its holdWhile,
    // which delays the answer without refusing the message.
    rule.status = status;
    // The default of one lets the next attempt of the same message through; -1 keeps the fault in
    // place for attempt after attempt.
    rule.count = count;
    rule.whenHeaders = {{"idempotency-key", key.toUtf8()}};
    return rule;
}

} // namespace

// Qt Test runs the private slots in turn, with init and cleanup around each one and around each
// row of a _data table. No outbox row, timer or server state therefore passes from one test to the
// next.
class MailOutboxServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void transientKinds_data();
    void transientKinds();
    void secondOfThreeRefused();
    void refusalReasons_data();
    void refusalReasons();
    void unreachableServiceStopsPassAndArmsRetry();
    void retryTimerSendsOnceServiceIsBack();
    void twoDrainsMakeOnePass();
    void requestDuringPassRunsOneMorePass_data();
    void requestDuringPassRunsOneMorePass();
    void rowGoneDuringPassIsNeverSent_data();
    void rowGoneDuringPassIsNeverSent();
    void ownSendsAreRecordedBeforeTheyLeave();
    void enqueueStartsPassAndRefusedDuplicateFailsCaller();
    void retryMakesFailedPendingAndSends();
    void removeNotifies();
    void quietPassNeitherRefreshesNorArmsTimer();
    void resendAfterLostAnswerReusesKey();
    void repeatedServerFailuresEndAsRefused();

private:
    QList<OutboxMessageRow> rows() { return await(fx_->db->getAll<OutboxMessageRow>()); }
    // Reads the table afresh on each call. An unknown id gives a default row instead of an error,
    // so a wrong id shows up as a failed comparison in the caller.
    OutboxMessageRow row(const QString &id)
    {
        for (const auto &r : rows())
            if (r.id == id)
                return r;
        return {};
    }
    // Asks the server's own database, so it tells whether a send was taken even when the client
    // did not read the answer.
    int sentWithKey(const QString &key)
    {
        return fx_->serverDb()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM message_send_keys WHERE idempotency_key = ?"), {key})
            .toInt();
    }
    void makeService(std::shared_ptr<kit::Clock> clock = {})
    {
        service_ = std::make_unique<MailOutboxService>(fx_->outbox, fx_->repository, fx_->bus,
                                                       std::move(clock));
    }

    std::unique_ptr<MailFixture> fx_;
    std::unique_ptr<MailOutboxService> service_;
};

void MailOutboxServiceTest::init()
{
    fx_ = std::make_unique<MailFixture>();
    makeService();
}

void MailOutboxServiceTest::cleanup()
{
    // The service goes first because it works on the fixture's outbox, repository and bus.
    service_.reset();
    fx_.reset();
}

// The split decides a message's fate: a transient failure leaves it pending and ends the pass, a
// lasting one marks it failed and the pass goes on. Unauthorized sits on the transient side, in
// line with the 401 of refusalReasons, which leaves its message queued.
void MailOutboxServiceTest::transientKinds_data()
{
    QTest::addColumn<AppErrorKind>("kind");
    QTest::addColumn<bool>("transient");
    QTest::newRow("network") << AppErrorKind::network << true;
    QTest::newRow("timeout") << AppErrorKind::timeout << true;
    QTest::newRow("server") << AppErrorKind::server << true;
    QTest::newRow("rateLimited") << AppErrorKind::rateLimited << true;
    QTest::newRow("unauthorized") << AppErrorKind::unauthorized << true;
    QTest::newRow("unknown") << AppErrorKind::unknown << true;
    QTest::newRow("forbidden") << AppErrorKind::forbidden << false;
    QTest::newRow("notFound") << AppErrorKind::notFound << false;
    QTest::newRow("conflict") << AppErrorKind::conflict << false;
    QTest::newRow("gone") << AppErrorKind::gone << false;
    QTest::newRow("payloadTooLarge") << AppErrorKind::payloadTooLarge << false;
    QTest::newRow("policyBlocked") << AppErrorKind::policyBlocked << false;
    QTest::newRow("business") << AppErrorKind::business << false;
}

void MailOutboxServiceTest::transientKinds()
{
    QFETCH(AppErrorKind, kind);
    QFETCH(bool, transient);
    QCOMPARE(isTransientOffline(AppError(kind)), transient);
}

void MailOutboxServiceTest::secondOfThreeRefused()
{
    for (int i = 1; i <= 3; ++i)
        await(fx_->outbox->enqueue(queued(QStringLiteral("k%1").arg(i), 1000 * i)));
    fx_->suite.addFault(sendFault(QStringLiteral("k2"), 403));
    QSignalSpy listeners(service_.get(), &kit::ChangeNotifier::notified);
    QSignalSpy refreshes(fx_->bus.get(), &kit::ChangeNotifier::notified);

    await(service_->drain());

    QCOMPARE(sentWithKey(QStringLiteral("k1")), 1);
    QCOMPARE(sentWithKey(QStringLiteral("k3")), 1);
    const QList<OutboxMessage> left = await(service_->forAccount(MailFixture::account));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, QStringLiteral("outbox-k2"));
    QCOMPARE(left.first().status, OutboxMessage::statusFailed);
    QCOMPARE(left.first().lastError, std::optional<QString>(QStringLiteral("Envoi refusé pour ce compte.")));
    // One notice for each message settled: k1 sent, k2 refused, k3 sent. The refresh bus hears
    // once for the whole pass, not once per sent message.
    QCOMPARE(listeners.count(), 3);
    QCOMPARE(refreshes.count(), 1);
    QVERIFY(!service_->isRetryArmed()); // nothing PENDING is left
}

void MailOutboxServiceTest::refusalReasons_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome"); // the status left in the outbox
    QTest::addColumn<QString>("reason");
    // True for refusals: "b" is still tried after "a". False for transient failures: the pass
    // stops at "a", and the row left pending arms the retry timer.
    QTest::addColumn<bool>("laterTried");
    const QString refused = QStringLiteral("Le serveur a refusé cet envoi.");
    QTest::newRow("404") << 404 << OutboxMessage::statusFailed
                         << QStringLiteral("Compte ou dossier introuvable.") << true;
    QTest::newRow("403") << 403 << OutboxMessage::statusFailed
                         << QStringLiteral("Envoi refusé pour ce compte.") << true;
    QTest::newRow("413") << 413 << OutboxMessage::statusFailed << QStringLiteral("Message trop volumineux.")
                         << true;
    QTest::newRow("409") << 409 << OutboxMessage::statusFailed << QStringLiteral("Conflit côté serveur.")
                         << true;
    QTest::newRow("400 business") << 400 << OutboxMessage::statusFailed << refused << true;
    QTest::newRow("410 gone") << 410 << OutboxMessage::statusFailed << refused << true;
    QTest::newRow("451 policy") << 451 << OutboxMessage::statusFailed << refused << true;
    QTest::newRow("503 server") << 503 << OutboxMessage::statusPending << QString() << false;
    QTest::newRow("429 rate limited") << 429 << OutboxMessage::statusPending << QString() << false;
    QTest::newRow("401 not renewed") << 401 << OutboxMessage::statusPending << QString() << false;
}

void MailOutboxServiceTest::refusalReasons()
{
    QFETCH(int, status);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QFETCH(bool, laterTried);
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    await(fx_->outbox->enqueue(queued(QStringLiteral("b"), 2000)));
    fx_->suite.addFault(sendFault(QStringLiteral("a"), status));

    await(service_->drain());

    const OutboxMessageRow a = row(QStringLiteral("outbox-a"));
    QCOMPARE(a.status, outcome);
    QCOMPARE(a.lastError.value_or(QString()), reason);
    QCOMPARE(a.attempts, qint64(1));
    QCOMPARE(sentWithKey(QStringLiteral("b")), laterTried ? 1 : 0);
    QCOMPARE(service_->isRetryArmed(), !laterTried);
}

void MailOutboxServiceTest::unreachableServiceStopsPassAndArmsRetry()
{
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    await(fx_->outbox->enqueue(queued(QStringLiteral("b"), 2000)));
    fx_->suite.stop();

    await(service_->drain());

    QCOMPARE(row(QStringLiteral("outbox-a")).status, OutboxMessage::statusPending);
    QCOMPARE(row(QStringLiteral("outbox-a")).attempts, qint64(1));
    // "a" used up one attempt and "b" none: the pass stopped at the first unreachable send instead
    // of failing down the queue.
    QCOMPARE(row(QStringLiteral("outbox-b")).attempts, qint64(0));
    QVERIFY(service_->isRetryArmed());
    QVERIFY(!service_->isDraining());
}

void MailOutboxServiceTest::retryTimerSendsOnceServiceIsBack()
{
    // 120 s become 60 ms.
    makeService(std::make_shared<kit::ScaledClock>(2000));
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    fx_->suite.stop();
    await(service_->drain());
    QVERIFY(service_->isRetryArmed());
    QVERIFY(fx_->server().resumeListening());

    QVERIFY(spinUntil([&] { return sentWithKey(QStringLiteral("a")) == 1 && !service_->isDraining(); }));
    QVERIFY(spinUntil([&] { return rows().isEmpty(); }));
    QVERIFY(!service_->isRetryArmed());
}

void MailOutboxServiceTest::twoDrainsMakeOnePass()
{
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    await(fx_->outbox->enqueue(queued(QStringLiteral("b"), 2000)));

    // QCoro tasks start running at the call, so the first drain is already under way when the
    // second begins. The second finds it running and is ready at once, without a pass of its own;
    // two messages then make two POSTs, not four.
    QCoro::Task<> first = service_->drain();
    QCoro::Task<> second = service_->drain();
    QVERIFY(second.isReady());
    QVERIFY(!first.isReady());
    await(std::move(first));

    QCOMPARE(fx_->requestCount(QStringLiteral("POST"), kSendPath), 2);
    QVERIFY(rows().isEmpty());
}

// What happens during a slow send of "a" asks for a pass; the running one goes round once more
// instead of leaving the work to the 120 s timer.
void MailOutboxServiceTest::requestDuringPassRunsOneMorePass_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("message queued") << QStringLiteral("enqueue");
    QTest::newRow("Retry of a refused message") << QStringLiteral("retry");
    QTest::newRow("Send now") << QStringLiteral("drain");
}

void MailOutboxServiceTest::requestDuringPassRunsOneMorePass()
{
    QFETCH(QString, request);
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    OutboxMessage b = queued(QStringLiteral("b"), 2000);
    if (request == QLatin1String("retry")) {
        // Stored as failed before the pass starts, so the first read of the queue passes over it
        // and the retry call is what brings it in.
        b.status = OutboxMessage::statusFailed;
        b.lastError = QStringLiteral("Envoi refusé pour ce compte.");
        await(fx_->outbox->enqueue(b));
    }
    FaultRule slow = sendFault(QStringLiteral("a"), 0);
    // "a"'s answer is kept back until the pass was looked at with it on its way.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // QVERIFY returns from the test when it fails; the guard then still lets the server answer.
    // The flag is shared because the fault rule's copy of the lambda may outlive this function.
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    fx_->suite.addFault(slow);

    QCoro::Task<> pass = service_->drain();
    // Once the request is logged, "a" is on its way and the pass is suspended on its answer: the
    // moment at which the new request has to arrive.
    QVERIFY(spinUntil([&] { return fx_->requestCount(QStringLiteral("POST"), kSendPath) == 1; }));
    if (request == QLatin1String("enqueue")) {
        await(service_->enqueue(b)); // its own pass returns at once
    } else if (request == QLatin1String("retry")) {
        await(service_->retry(b.id));
    } else {
        // Put in the outbox directly, so the drain below is what tells the running pass about it.
        // That drain returns at once, but its request is remembered.
        await(fx_->outbox->enqueue(b));
        QCoro::Task<> sendNow = service_->drain();
        QVERIFY(sendNow.isReady());
    }
    // "a" is still unanswered, so a "b" at the server here would mean that two passes ran side by
    // side.
    QCOMPARE(sentWithKey(QStringLiteral("b")), 0);
    held->store(false);
    await(std::move(pass));

    QCOMPARE(sentWithKey(QStringLiteral("a")), 1);
    QCOMPARE(sentWithKey(QStringLiteral("b")), 1);
    QVERIFY(rows().isEmpty());
    QVERIFY(!service_->isRetryArmed());
    // One POST for each message: the extra round takes up "b" and does not send "a" again.
    QCOMPARE(fx_->requestCount(QStringLiteral("POST"), kSendPath), 2);
}

// The pass read "b" before sending "a"; while "a" is on its way the user deletes "b", or
// disconnects the account (which purges its outbox): "b" must not leave.
void MailOutboxServiceTest::rowGoneDuringPassIsNeverSent_data()
{
    QTest::addColumn<bool>("wholeAccount");
    QTest::newRow("deleted from the outbox section") << false;
    QTest::newRow("account disconnected") << true;
}

void MailOutboxServiceTest::rowGoneDuringPassIsNeverSent()
{
    QFETCH(bool, wholeAccount);
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    await(fx_->outbox->enqueue(queued(QStringLiteral("b"), 2000)));
    await(fx_->outbox->enqueue(queued(QStringLiteral("c"), 3000)));
    FaultRule slow = sendFault(QStringLiteral("a"), 0);
    // "a"'s answer is kept back until the pass was looked at with it on its way.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    fx_->suite.addFault(slow);

    QCoro::Task<> pass = service_->drain();
    QVERIFY(spinUntil([&] { return fx_->requestCount(QStringLiteral("POST"), kSendPath) == 1; }));
    // Purging the account takes out all three rows, so "c" must stay behind as well and "a" is the
    // one POST. Deleting "b" alone leaves "c" to be sent, which makes two.
    if (wholeAccount)
        await(fx_->outbox->clearAccount(MailFixture::account));
    else
        await(service_->remove(QStringLiteral("outbox-b")));
    held->store(false);
    await(std::move(pass));

    QCOMPARE(sentWithKey(QStringLiteral("a")), 1); // it was already on its way
    QCOMPARE(sentWithKey(QStringLiteral("b")), 0);
    QCOMPARE(sentWithKey(QStringLiteral("c")), wholeAccount ? 0 : 1);
    QCOMPARE(fx_->requestCount(QStringLiteral("POST"), kSendPath), wholeAccount ? 1 : 2);
    QVERIFY(rows().isEmpty());
}

// The server may announce the copy of a message sent to oneself before the send's answer is
// read: the message is recorded before it leaves.
void MailOutboxServiceTest::ownSendsAreRecordedBeforeTheyLeave()
{
    auto ownSends = std::make_shared<RecentOwnSends>();
    service_->setOwnSends(ownSends);
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    FaultRule slow = sendFault(QStringLiteral("a"), 0);
    // "a"'s answer is kept back until the pass was looked at with it on its way.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    fx_->suite.addFault(slow);
    // The server's notice of the copy that lands in acc-2. Its sender differs from the account's
    // address in case alone, so the match has to ignore case; its subject is the one queued()
    // gives to "a".
    MailRealtimeEvent copy{QStringLiteral("v1.mail.deposited"),
                           QJsonObject{{QStringLiteral("accountId"), QStringLiteral("acc-2")},
                                       {QStringLiteral("fromAddress"), QStringLiteral("Demo@Example.test")},
                                       {QStringLiteral("subject"), QStringLiteral("Queued a")}}};
    const auto addressOf = [](const QString &id) -> std::optional<QString> {
        if (id == MailFixture::account)
            return QStringLiteral("demo@example.test");
        return std::nullopt;
    };

    QVERIFY(!ownSends->matches(copy, addressOf));
    QCoro::Task<> pass = service_->drain();
    QVERIFY(spinUntil([&] { return fx_->requestCount(QStringLiteral("POST"), kSendPath) == 1; }));
    // Checked while the answer is still held: a send recorded after its answer would fail here.
    QVERIFY(ownSends->matches(copy, addressOf));
    held->store(false);
    await(std::move(pass));
}

void MailOutboxServiceTest::enqueueStartsPassAndRefusedDuplicateFailsCaller()
{
    QSignalSpy listeners(service_.get(), &kit::ChangeNotifier::notified);
    await(service_->enqueue(queued(QStringLiteral("a"), 1000)));
    // The first notice is for the new row; the second, below, comes when the message has been
    // sent.
    QCOMPARE(listeners.count(), 1);
    QVERIFY(spinUntil([&] { return sentWithKey(QStringLiteral("a")) == 1 && !service_->isDraining(); }));
    QCOMPARE(listeners.count(), 2);

    fx_->suite.stop(); // the next pass keeps the message
    await(service_->enqueue(queued(QStringLiteral("b"), 2000)));
    QVERIFY(spinUntil([&] { return !service_->isDraining(); }));
    // Taken after the pass with "b" has ended, so that its notices are not mistaken for one from
    // the refused duplicate.
    const int before = listeners.count();
    bool failed = false;
    try {
        // Same id and key with another date: the outbox refuses the row, the exception reaches the
        // caller and no notice goes out. The first "b" remains the single row.
        await(service_->enqueue(queued(QStringLiteral("b"), 3000)));
    } catch (const std::exception &) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(listeners.count(), before);
    QCOMPARE(rows().size(), 1);
}

// The 413 is used up by the first pass, so the send started by retry succeeds. In between, the row
// must be pending again with its old reason cleared.
void MailOutboxServiceTest::retryMakesFailedPendingAndSends()
{
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    fx_->suite.addFault(sendFault(QStringLiteral("a"), 413));
    await(service_->drain());
    QCOMPARE(row(QStringLiteral("outbox-a")).status, OutboxMessage::statusFailed);

    QSignalSpy listeners(service_.get(), &kit::ChangeNotifier::notified);
    await(service_->retry(QStringLiteral("outbox-a")));
    QCOMPARE(listeners.count(), 1);
    QCOMPARE(row(QStringLiteral("outbox-a")).status, OutboxMessage::statusPending);
    QVERIFY(!row(QStringLiteral("outbox-a")).lastError.has_value());

    QVERIFY(spinUntil([&] { return sentWithKey(QStringLiteral("a")) == 1 && rows().isEmpty(); }));
}

void MailOutboxServiceTest::removeNotifies()
{
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    QSignalSpy listeners(service_.get(), &kit::ChangeNotifier::notified);
    await(service_->remove(QStringLiteral("outbox-a")));
    QCOMPARE(listeners.count(), 1);
    QVERIFY(!await(service_->hasPending()));
}

// Two passes that send nothing. The empty one leaves the timer alone; the 503 arms it because a
// pending message remains. The refresh count is read at the end and covers both.
void MailOutboxServiceTest::quietPassNeitherRefreshesNorArmsTimer()
{
    QSignalSpy refreshes(fx_->bus.get(), &kit::ChangeNotifier::notified);
    await(service_->drain());
    QVERIFY(!service_->isRetryArmed());

    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    fx_->suite.addFault(sendFault(QStringLiteral("a"), 503));
    await(service_->drain());
    QCOMPARE(refreshes.count(), 0);
    QVERIFY(service_->isRetryArmed());
}

void MailOutboxServiceTest::resendAfterLostAnswerReusesKey()
{
    // The server takes the message but the answer comes after the client gave up: it is kept
    // back until the client's short wait has ended.
    fx_->http->setReceiveTimeout(std::chrono::milliseconds(150));
    FaultRule late = sendFault(QStringLiteral("a"), 0);
    const auto held = std::make_shared<std::atomic<bool>>(true);
    late.holdWhile = [held] { return held->load(); };
    fx_->suite.addFault(late);
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));

    await(service_->drain());
    // The client cannot tell a lost answer from a lost request, so the row stays pending although
    // the server has the message in hand.
    QCOMPARE(row(QStringLiteral("outbox-a")).status, OutboxMessage::statusPending);
    // Cleared after the client's wait has run out; earlier, the answer could arrive in time and
    // there would be nothing to resend.
    held->store(false);
    QVERIFY(spinUntil([&] { return sentWithKey(QStringLiteral("a")) == 1; }));

    // The next pass gets its answer, however slow the machine.
    fx_->http->setReceiveTimeout(hang_guard::kLimit);
    await(service_->drain());
    QVERIFY(rows().isEmpty());
    QCOMPARE(sentWithKey(QStringLiteral("a")), 1);
    const int messages = fx_->serverDb()
                             .scalar(
                                 QStringLiteral("SELECT COUNT(*) FROM messages WHERE subject = 'Queued a'"))
                             .toInt();
    // Two POSTs reached the server under the one key "a", yet one message exists: the second was
    // recognised by its key.
    QCOMPARE(messages, 1);
    QStringList keys;
    for (const auto &r : fx_->suite.requests())
        if (r.method == QLatin1String("POST") && r.path == kSendPath)
            keys << QString::fromUtf8(r.header("idempotency-key"));
    QCOMPARE(keys, QStringList({QStringLiteral("a"), QStringLiteral("a")}));
}

// With a limit of N, the two loops make N-1 server failures each, with one unreachable pass
// between them. If that pass did not reset the streak, the second loop would reach the limit and
// the row would be failed too early. The last drain is the Nth server failure in a row, so the
// attempts add up to (N-1) + 1 + (N-1) + 1 = 2N.
void MailOutboxServiceTest::repeatedServerFailuresEndAsRefused()
{
    await(fx_->outbox->enqueue(queued(QStringLiteral("a"), 1000)));
    fx_->suite.addFault(sendFault(QStringLiteral("a"), 500, -1));
    for (int i = 1; i < MailOutboxService::maxServerFailures; ++i)
        await(service_->drain());
    QCOMPARE(row(QStringLiteral("outbox-a")).status, OutboxMessage::statusPending);

    // A failure of another kind breaks the streak.
    fx_->suite.stop();
    await(service_->drain());
    QVERIFY(fx_->server().resumeListening());
    for (int i = 1; i < MailOutboxService::maxServerFailures; ++i)
        await(service_->drain());
    QCOMPARE(row(QStringLiteral("outbox-a")).status, OutboxMessage::statusPending);

    // Without this, a timer still armed from before would hide whether the last pass armed it
    // again.
    service_->cancelRetryTimer(); // armed by the earlier passes
    await(service_->drain());
    const OutboxMessageRow a = row(QStringLiteral("outbox-a"));
    QCOMPARE(a.status, OutboxMessage::statusFailed);
    QCOMPARE(a.lastError, std::optional<QString>(QStringLiteral("Le serveur a refusé cet envoi.")));
    QCOMPARE(a.attempts, qint64(2 * MailOutboxService::maxServerFailures));
    QVERIFY(!service_->isRetryArmed());
}

RZ_TEST_CLASS(MailOutboxServiceTest)
#include "mail_outbox_service_test.moc"
