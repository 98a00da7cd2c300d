// The welcome screen in the router with the real onboarding gate over the local suite: shown
// once to a user who has only the suite's mailbox, and gone for this run once skipped, even
// when the server keeps no record of it.
#include "app/router/app_router.h"
#include "core/auth/auth_events.h"
#include "core/auth/secure_token_storage.h"
#include "features/account/application/onboarding_gate.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/welcome_screen.h"
#include "kit/service_registry.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Runs the router against a local suite and reads the suite's request log, which shows both where
// the user ends up and how often the server was asked.
class WelcomeFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<kit::Router> router_;

    // Adds one for each logged request whose method and path both match exactly; the comparison
    // counts as 0 or 1.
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
        localsuite::Options options;
        options.seed = QStringLiteral("minimal"); // the suite's own mailbox only
        suite_ = std::make_unique<LocalSuiteFixture>(options);
        auto &registry = kit::ServiceRegistry::instance();
        registry.reset();
        auto storage = std::make_shared<SecureTokenStorage>(std::make_shared<InMemorySecureStore>());
        registry.registerSingleton<SecureTokenStorage>(storage);
        registry.registerSingleton<AuthEvents>(std::make_shared<AuthEvents>());
        auto accounts = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        registry.registerSingleton<AccountRepository>(accounts);
        registry.registerSingleton<OnboardingGate>(std::make_shared<OnboardingGate>(accounts));
        // The token goes straight into storage without a login, and the wait makes sure it is
        // there before the router is built.
        QCoro::waitFor(storage->writeAccessToken(QStringLiteral("header.payload.signature")));
        // Built last, when the registry holds all the services of this set-up.
        router_ = AppRouter::config();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init: the router, then the services, then the suite
        // they send their requests to.
        router_.reset();
        kit::ServiceRegistry::instance().reset();
        suite_.reset();
    }

    void internalOnlyUserIsWelcomedOnceEvenWhenTheSaveFails()
    {
        router_->go(QStringLiteral("/mail/INBOX"));
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/welcome"));
        QVERIFY(qobject_cast<WelcomeScreen *>(router_->currentPage()));

        localsuite::FaultRule rule;
        rule.method = QStringLiteral("PUT");
        rule.path = QStringLiteral("/api/v1/settings");
        rule.status = 500;
        // Added after the welcome page has appeared and limited to PUT, so reads of the settings
        // are not affected.
        suite_->addFault(rule);
        router_->currentPage()->findChild<QPushButton *>(QStringLiteral("welcomeSkipButton"))->click();
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/mail/INBOX"));
        // One PUT shows that skipping did try to save, so the user got to the inbox although the
        // save is answered with 500.
        QTRY_COMPARE(requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/settings")), 1);

        // The first stop leaves the inbox, so that going back to it is a real navigation which the
        // gate could still redirect.
        for (const QString &again :
             {QStringLiteral("/elsewhere"), QStringLiteral("/mail/INBOX"), QStringLiteral("/mail/SENT")}) {
            router_->go(again);
            QTRY_COMPARE(router_->currentLocation(), again);
        }
        // The go() calls of this test led to a single read of the accounts, so the gate does not
        // ask again on each navigation.
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 1);
    }

    void continueLeadsToTheAddAccountPageWithTheAddress()
    {
        router_->go(QStringLiteral("/mail/INBOX"));
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/welcome"));
        QWidget *page = router_->currentPage();
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("welcomeEmailField")),
                         QStringLiteral(" jo@corp.test "));
        page->findChild<QPushButton *>(QStringLiteral("welcomeContinueButton"))->click();
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/accounts/add"));
        // The address travels as the route's extra value and is not part of the location.
        QCOMPARE(router_->currentMatch().extra.toString(), QStringLiteral("jo@corp.test"));
        // Continuing records the welcome as seen too, with one PUT, just as skipping does.
        QTRY_COMPARE(requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/settings")), 1);
    }
};

RZ_TEST_CLASS(WelcomeFlowTest)
#include "welcome_flow_test.moc"
