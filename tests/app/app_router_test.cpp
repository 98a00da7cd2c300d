/*
 * Drives the application's router through real navigations and checks where it ends up and what
 * the page receives. The services behind it are an in-memory secure store, an onboarding gate with
 * a preset answer and an event source, all reached through the global service registry. A test
 * sets the session and the gate first, then calls go(), then polls with the QTRY macros, which
 * keep the event loop turning until the location settles. The last test leaves the router aside
 * and checks the welcome page alone.
 */
#include "app/router/app_router.h"
#include "app/shell/mail_shell.h"
#include "core/auth/auth_events.h"
#include "core/auth/secure_token_storage.h"
#include "core/widgets/notice_host.h"
#include "features/account/application/onboarding_gate.h"
#include "features/account/presentation/welcome_screen.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Answers the onboarding question from a plain flag that the test sets. The base is given null,
// which neither override uses. markSeen() clears the flag as well as counting, so a navigation to
// the mail after it is no longer sent to the welcome page.
class FixedGate : public OnboardingGate {
public:
    FixedGate() : OnboardingGate(nullptr) {}
    QCoro::Task<bool> shouldShow() override { co_return show; }
    QCoro::Task<> markSeen() override
    {
        show = false;
        ++marked;
        co_return;
    }
    bool show = false;
    int marked = 0;
};

} // namespace

class AppRouterTest : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemorySecureStore> store_;
    std::shared_ptr<FixedGate> gate_;
    // Kept here so that a test can raise an event on the very object that was registered.
    std::shared_ptr<AuthEvents> events_;
    std::unique_ptr<kit::Router> router_;

    // Writes or clears the token through the registered SecureTokenStorage rather than in store_
    // directly, so the storage object itself takes part in the change. waitFor() blocks until the
    // coroutine has ended, so a navigation started afterwards finds the session settled. Needs the
    // registrations made by init().
    void withSession(bool session)
    {
        auto storage = kit::di<SecureTokenStorage>();
        if (session)
            QCoro::waitFor(storage->writeAccessToken(QStringLiteral("header.payload.signature")));
        else
            QCoro::waitFor(storage->clear());
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so no token, flag or
    // location carries over from one row to the next. The router is built last, once the services
    // are registered.
    void init()
    {
        auto &registry = kit::ServiceRegistry::instance();
        registry.reset();
        store_ = std::make_shared<InMemorySecureStore>();
        gate_ = std::make_shared<FixedGate>();
        events_ = std::make_shared<AuthEvents>();
        registry.registerSingleton<SecureTokenStorage>(std::make_shared<SecureTokenStorage>(store_));
        registry.registerSingleton<AuthEvents>(events_);
        registry.registerSingleton<OnboardingGate>(gate_);
        router_ = AppRouter::config();
    }
    void cleanup()
    {
        // The router goes first, while the services are still registered: the reverse of the order
        // in init().
        router_.reset();
        kit::ServiceRegistry::instance().reset();
    }

    // Each row gives session, onboarding, starting location and expected location. For example,
    // "login with token" sets a token, leaves onboarding off, goes to /login and must end at
    // /mail/INBOX.
    void redirects_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("onboarding");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start without token") << false << false << "/"
                                             << "/login";
        QTest::newRow("mail without token") << false << false << "/mail/INBOX"
                                            << "/login";
        QTest::newRow("calendar without token") << false << false << "/calendar"
                                                << "/login";
        QTest::newRow("login without token stays") << false << false << "/login"
                                                   << "/login";
        QTest::newRow("login with token") << true << false << "/login"
                                          << "/mail/INBOX";
        QTest::newRow("start with token") << true << false << "/"
                                          << "/mail/INBOX";
        // The settings open over the inbox: the request travels as a query flag, which
        // shellInputsFrom() turns into openSettings.
        QTest::newRow("settings") << true << false << "/settings"
                                  << "/mail/INBOX?parametres=1";
        QTest::newRow("onboarding on mail") << true << true << "/mail/INBOX"
                                            << "/welcome";
        // Only the mail pages wait for onboarding (a page outside mail that needs no service).
        QTest::newRow("onboarding not outside mail") << true << true << "/elsewhere"
                                                     << "/elsewhere";
    }
    void redirects()
    {
        QFETCH(bool, session);
        QFETCH(bool, onboarding);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        withSession(session);
        gate_->show = onboarding;
        router_->go(location);
        QTRY_COMPARE(router_->currentLocation(), expected);
    }

    void shellInputsFromTheLocation()
    {
        withSession(true);
        // The encoded slash keeps the message id in one path segment: m%2F1 arrives as m/1. In the
        // query, %3A becomes a colon and the plus sign a space, so the search text is "from:anne
        // report".
        router_->go(QStringLiteral("/mail/INBOX/m%2F1?q=from%3Aanne+report&scope=f-2"));
        QTRY_VERIFY(qobject_cast<MailShell *>(router_->currentPage()));
        auto *shell = qobject_cast<MailShell *>(router_->currentPage());
        QCOMPARE(shell->inputs().folder, QStringLiteral("INBOX"));
        QCOMPARE(shell->inputs().messageId, QStringLiteral("m/1"));
        QCOMPARE(shell->inputs().searchText, QStringLiteral("from:anne report"));
        QCOMPARE(shell->inputs().searchScope, QStringLiteral("f-2"));
        QVERIFY(!shell->inputs().openSettings);

        // The same shell receives the next mail location's inputs.
        router_->go(QStringLiteral("/mail/SENT?parametres=1"));
        QTRY_COMPARE(shell->inputs().folder, QStringLiteral("SENT"));
        // The same pointer means the page was updated in place, not rebuilt.
        QCOMPARE(router_->currentPage(), shell);
        // The new location names no message and no search, so the values of the previous one must
        // be gone rather than kept.
        QVERIFY(!shell->inputs().messageId);
        QVERIFY(!shell->inputs().searchText);
        // The shell consumes its dialog requests at once, so the flags are read from the route.
        QVERIFY(AppRouter::shellInputsFrom(router_->match(QStringLiteral("/mail/SENT?parametres=1")))
                    .openSettings);
        // Differs from the location above in two ways: parametres is true instead of 1, and
        // ajouterCompte=1 is added. The result is the add-account request alone.
        const MailShellInputs both = AppRouter::shellInputsFrom(
            router_->match(QStringLiteral("/mail/SENT?parametres=true&ajouterCompte=1")));
        QVERIFY(!both.openSettings);
        QVERIFY(both.openAddAccount);
    }

    void unknownRoute()
    {
        // With a session set, a redirect for a missing token cannot hide the outcome: the unknown
        // location stays as it is and the page quotes it.
        withSession(true);
        router_->go(QStringLiteral("/nowhere/at/all"));
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/nowhere/at/all"));
        auto *label = router_->currentPage()->findChild<QLabel *>(QStringLiteral("unknownRouteText"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Route inconnue : /nowhere/at/all"));
    }

    // A secure store that does not answer says nothing about the session: it is kept, and
    // the user is told.
    void silentSecureStoreKeepsTheSession_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mail") << "/mail/INBOX"
                              << "/mail/INBOX";
        QTest::newRow("start") << "/"
                               << "/mail/INBOX";
        // With a token that can be read, /login moves on to the inbox, as redirects() checks;
        // without an answer it stays.
        QTest::newRow("login stays") << "/login"
                                     << "/login";
    }
    void silentSecureStoreKeepsTheSession()
    {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // A fresh start: nothing is known in memory yet.
        store_->set(SecureTokenStorage::kAccessTokenKey, QStringLiteral("header.payload.signature"));
        // Silenced only after the token is in place, so the entry exists while reads of it go
        // unanswered.
        store_->setAnswering(false);
        // The router from init() is dropped before its services. The events and the gate are
        // registered again as the same objects, but SecureTokenStorage is made anew over the same
        // store, so a token can only come from the store.
        router_.reset();
        auto &registry = kit::ServiceRegistry::instance();
        registry.reset();
        registry.registerSingleton<SecureTokenStorage>(std::make_shared<SecureTokenStorage>(store_));
        registry.registerSingleton<AuthEvents>(events_);
        registry.registerSingleton<OnboardingGate>(gate_);
        router_ = AppRouter::config();
        // Created before go(), so that a notice shown during the navigation is not missed.
        NoticesSeen notices;

        router_->go(location);
        QTRY_COMPARE(router_->currentLocation(), expected);
        // The unanswered read must not have led to the token being erased.
        QVERIFY(store_->contains(SecureTokenStorage::kAccessTokenKey));
        QWidget *page = router_->currentPage();
        QVERIFY(page);
        const L10n l10n;
        const QString said = l10n.current().secureStoreNotAnswering();
        // On a notice of the page itself.
        QTRY_VERIFY2(page->isAncestorOf(
                         notices.barThatShowed([&said](const QString &text) { return text == said; })),
                     qPrintable(said + QStringLiteral(" not among: ") + notices.texts().join('|')));
    }

    void sessionExpiryMovesToLogin()
    {
        withSession(true);
        router_->go(QStringLiteral("/mail/INBOX"));
        // Reaching the inbox first proves that the later move to /login comes from the event.
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/mail/INBOX"));
        // The token is cleared before the event is raised: with one still stored, /login would
        // lead back to the inbox.
        withSession(false);
        events_->sessionExpired();
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/login"));
    }

    void welcomeSkipMarksSeenThenGoesToMail()
    {
        withSession(true);
        gate_->show = true;
        router_->go(QStringLiteral("/mail/INBOX"));
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/welcome"));
        auto *skip = router_->currentPage()->findChild<QPushButton *>(QStringLiteral("welcomeSkipButton"));
        QVERIFY(skip);
        skip->click();
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/mail/INBOX"));
        // Exactly one call: the click marks onboarding as seen once, and the arrival in the mail
        // does not mark it again.
        QCOMPARE(gate_->marked, 1);
    }

    // The page re-reads its texts when the language changes while it is on screen.
    void welcomeTextsFollowTheLanguage()
    {
        QWidget root;
        // The language list is fixed to French, so the result does not depend on the machine. Both
        // objects are children of root, which deletes them when the function ends.
        auto *l10n = new L10n([] { return QStringList{QStringLiteral("fr-FR")}; }, &root);
        auto *page = new WelcomeScreen({}, {}, &root);
        root.show();
        auto *skip = page->findChild<QPushButton *>(QStringLiteral("welcomeSkipButton"));
        QVERIFY(skip);
        QCOMPARE(skip->text(), l10n->current().welcomeSkip());
        const QString french = skip->text();
        l10n->setDisplayLanguage(QStringLiteral("en"));
        // Without a difference between the two languages, the next comparison would pass even if
        // the button had never been updated.
        QVERIFY(l10n->current().welcomeSkip() != french);
        QCOMPARE(skip->text(), l10n->current().welcomeSkip());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not in a header.
RZ_TEST_CLASS(AppRouterTest)
#include "app_router_test.moc"
