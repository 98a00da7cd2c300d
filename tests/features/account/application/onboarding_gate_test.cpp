// The welcome screen is due once for a user with only the suite's own mailbox.
#include "features/account/application/onboarding_gate.h"
#include "features/account/data/account_repository.h"
#include "support/api_client_for.h"
#include "support/test_group.h"

#include <QtTest>

// Runs an OnboardingGate against a local suite server and checks both its answers and the requests
// the server logged. QtTest calls init() before and cleanup() after each test function and each
// data row, so stored flags and fault rules do not pass from one test to the next. A gate lives
// inside a single test; what survives from one gate to another within that test is what the server
// has stored. Faults have to be added before the gate's first question, since a gate keeps its
// decision.
class OnboardingGateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;

    // Counts exact matches of method and path in the server's log; each comparison adds 0 or 1.
    int requestsTo(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path == path;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        // The demo seed gives the demo user external accounts; here the user has only the suite's.
        localsuite::Options options;
        options.seed = QStringLiteral("minimal");
        suite_ = std::make_unique<LocalSuiteFixture>(options);
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
    }
    void cleanup()
    {
        // Reverse of init(): the repository holds a client made for this server, so it is let go
        // first.
        repository_.reset();
        suite_.reset();
    }

    void dueForAnInternalOnlyUserOnceDecided()
    {
        OnboardingGate gate(repository_);
        auto first = gate.shouldShow();
        auto second = gate.shouldShow(); // joins the first decision
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(std::move(second)));
        QVERIFY(QCoro::waitFor(gate.shouldShow()));
        // Three answers but one request: the second call joined the first while it was running,
        // and the third was answered from the finished decision.
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 1);
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/settings")), 1);
    }

    void markSeenAnswersFalseAndStoresIt()
    {
        OnboardingGate gate(repository_);
        QVERIFY(QCoro::waitFor(gate.shouldShow()));
        QCoro::waitFor(gate.markSeen());
        QVERIFY(!QCoro::waitFor(gate.shouldShow()));
        // The PUT is the last entry only because the shouldShow() after markSeen() sends nothing.
        // The flag travels as the text "true", not as a JSON boolean.
        const auto put = suite_->requests().last();
        QCOMPARE(put.method, QStringLiteral("PUT"));
        QCOMPARE(put.body, QByteArray(R"({"settings":{"onboardingSeen":"true"}})"));
        // A new run reads the stored flag.
        OnboardingGate nextRun(repository_);
        QVERIFY(!QCoro::waitFor(nextRun.shouldShow()));
    }

    void markSeenWinsEvenWhenTheSaveFails()
    {
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("PUT");
        rule.path = QStringLiteral("/api/v1/settings");
        rule.status = 500;
        suite_->addFault(rule);
        OnboardingGate gate(repository_);
        // The PUT is answered with 500, yet markSeen() completes without throwing and the gate
        // still answers false afterwards.
        QCoro::waitFor(gate.markSeen());
        QVERIFY(!QCoro::waitFor(gate.shouldShow()));
    }

    void failuresNeverShowIt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("settings fail") << "/api/v1/settings";
        QTest::newRow("accounts fail") << "/api/v1/accounts";
    }
    void failuresNeverShowIt()
    {
        QFETCH(QString, path);
        localsuite::FaultRule rule;
        rule.path = path;
        rule.status = 503;
        suite_->addFault(rule);
        OnboardingGate gate(repository_);
        QVERIFY(!QCoro::waitFor(gate.shouldShow()));
    }

    void seenOnTheServerSkipsTheAccounts()
    {
        QCoro::waitFor(
            repository_->updateUserSettings({{QStringLiteral("onboardingSeen"), QStringLiteral("true")}}));
        // Drops the PUT above, so the log holds only what the gate asks for.
        suite_->clearRequests();
        OnboardingGate gate(repository_);
        QVERIFY(!QCoro::waitFor(gate.shouldShow()));
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 0);
    }

    void loadAccountsIsSingleFlight()
    {
        auto a = repository_->loadAccounts();
        auto b = repository_->loadAccounts();
        const auto first = QCoro::waitFor(std::move(a));
        const auto second = QCoro::waitFor(std::move(b));
        QCOMPARE(first.size(), second.size());
        QVERIFY(!first.isEmpty());
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 1);
        // Only calls that overlap share a request. This one starts after both have finished, so
        // the count goes from 1 to 2.
        QCoro::waitFor(repository_->loadAccounts());
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 2);
    }
};

RZ_TEST_CLASS(OnboardingGateTest)
#include "onboarding_gate_test.moc"
