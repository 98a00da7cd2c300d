#include "platform_adapter/platform_secure_store.h"
#include "platform_adapter/secure_store_error.h"
#include "platform_adapter/secure_store_gate.h"

#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

namespace {

QCoro::Task<int> step(QStringList *log, QString name, int delayMs, bool fail)
{
    log->append(name + " start");
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    co_await timer;
    log->append(name + " end");
    if (fail)
        throw std::runtime_error("failed");
    co_return delayMs;
}

QCoro::Task<int> gated(QStringList *log, QString name, int delayMs, bool fail = false)
{
    const auto operation = [log, name, delayMs, fail]() { return step(log, name, delayMs, fail); };
    co_return co_await SecureStoreGate::run(operation);
}

QCoro::Task<> all(QStringList *log, QList<int> *results)
{
    // Queued at once, in this order; the first is the slowest.
    auto a = gated(log, "a", 60);
    auto b = gated(log, "b", 1, true);
    auto c = gated(log, "c", 20);
    results->append(co_await std::move(a));
    try {
        co_await std::move(b);
    } catch (const std::runtime_error &) {
        results->append(-1);
    }
    results->append(co_await std::move(c));
}

QCoro::Task<std::optional<int>> gatedWithin(QStringList *log, QString name, int delayMs, int timeoutMs)
{
    const auto operation = [log, name, delayMs]() { return step(log, name, delayMs, false); };
    auto answer = co_await SecureStoreGate::runWithin(operation, std::chrono::milliseconds(timeoutMs));
    log->append(name + (answer ? " answered" : " not answered"));
    co_return answer;
}

QCoro::Task<> overrun(QStringList *log, QList<std::optional<int>> *answers)
{
    // "a" outlasts its caller's patience; "c" gives up while still queued behind it; "b" waits
    // long enough.
    auto a = gatedWithin(log, "a", 600, 50);
    auto c = gatedWithin(log, "c", 1, 200);
    auto b = gatedWithin(log, "b", 10, 5000);
    answers->append(co_await std::move(a));
    answers->append(co_await std::move(c));
    answers->append(co_await std::move(b));
}

} // namespace

class SecureStoreGateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operationsRunOneAtATimeInQueueOrder()
    {
        QStringList log;
        QList<int> results;
        awaitResult(all(&log, &results));
        QCOMPARE(log, QStringList({"a start", "a end", "b start", "b end", "c start", "c end"}));
        // A failed operation gives its failure to its caller and does not block the next one.
        QCOMPARE(results, QList<int>({60, -1, 20}));
        QVERIFY(!SecureStoreGate::instance().isBusy());
    }

    // A caller that stops waiting is told so (absent, not a value), but the operation keeps
    // the gate until it really ends: nothing queued after it overtakes it.
    void aTimedOutOperationKeepsTheGateUntilItEnds()
    {
        QStringList log;
        QList<std::optional<int>> answers;
        awaitResult(overrun(&log, &answers));
        QCOMPARE(log, QStringList({"a start", "a not answered", "c not answered", "a end", "c start", "c end",
                                   "b start", "b end", "b answered"}));
        QCOMPARE(answers, QList<std::optional<int>>({std::nullopt, std::nullopt, 10}));
        QTRY_VERIFY(!SecureStoreGate::instance().isBusy());
    }

    // Without a secret service (no session bus in this test): reads are absent, removals
    // are ignored, writes fail; each says so on the console, naming the key only.
    void unavailableSecretService()
    {
        PlatformSecureStore store(QStringLiteral("RezadAzed-test"), std::chrono::seconds(5));
        QTest::ignoreMessage(
            QtInfoMsg,
            QRegularExpression(
                R"(^>>>>> \[SECSTORE\] read FAILED key=mail\.access_token error=.+ -> returning null$)"));
        QCOMPARE(awaitResult(store.read("mail.access_token")), std::nullopt);

        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(
                                 R"(^>>>>> \[SECSTORE\] delete FAILED key=mail\.access_token error=.+$)"));
        awaitResult(store.remove("mail.access_token"));

        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(
                                 R"(^>>>>> \[SECSTORE\] write FAILED key=mail\.access_token error=.+\n.+$)"));
        try {
            awaitResult(store.write("mail.access_token", "super-secret-value"));
            QFAIL("a write without a secret service must fail");
        } catch (const SecureStoreError &e) {
            QVERIFY(!QString::fromUtf8(e.what()).contains("super-secret-value"));
        }
    }
};

RZ_TEST_CLASS(SecureStoreGateTest)
#include "secure_store_gate_test.moc"
