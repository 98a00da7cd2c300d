// The add-account page against the local suite: the prefilled server step, the protocol
// switch, the OAuth texts by provider, and the ways out of the page.
#include "features/account/data/account_repository.h"
#include "features/account/presentation/add_account_form.h"
#include "features/account/presentation/add_account_screen.h"
#include "kit/router.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// A complete discovery result for a password mailbox. It has no POP3 port, so the protocol switch
// has to fall back to a default, and tests change single fields on their own copy.
DiscoveredProvider provider(const QString &name = QStringLiteral("IMAP"))
{
    DiscoveredProvider p;
    p.emailAddress = QStringLiteral("jo@corp.test");
    p.provider = name;
    p.imapHost = QStringLiteral("imap.corp.test");
    // Differs from the IMAP fallback 993, so a test can tell a discovered port from a default one.
    p.imapPort = 143;
    p.pop3Host = QStringLiteral("pop.corp.test");
    p.socketType = QStringLiteral("SSL");
    return p;
}

} // namespace

// Every test gets a new local suite, repository, router and root widget from init. Tests then
// either open a page directly through open() or let the router build one, and find its controls by
// object name.
class AddAccountScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    // Shared with the cubit of each page, so it lives at least as long as the last of them.
    std::shared_ptr<AccountRepository> repository_;
    std::unique_ptr<kit::Router> router_;
    // Parent of the L10n object and of the pages made by open(). No test shows it, so visibility
    // is asked relative to the page and not with isVisible().
    std::unique_ptr<QWidget> root_;

    // The page belongs to root_, so callers must not delete it. Without an address it starts with
    // nothing to discover; the cubit is new for each page, so no state carries over.
    AddAccountScreen *open(std::optional<QString> address = std::nullopt)
    {
        auto cubit = std::make_shared<AddAccountCubit>(repository_);
        auto *screen = new AddAccountScreen(router_.get(), std::move(address), cubit, root_.get());
        screen->resize(700, 900);
        screen->show();
        return screen;
    }

    template<class T>
    static T *control(AddAccountScreen *screen, const char *key)
    {
        // Several sections carry an error banner: the one of the shown section counts.
        for (T *found : screen->findChildren<T *>(QString::fromLatin1(key)))
            if (found->isVisibleTo(screen))
                return found;
        // Falls back to the first match even if it is hidden, so a test can also read a control of
        // a section that is not shown.
        return screen->findChild<T *>(QString::fromLatin1(key));
    }

    static QString text(AddAccountScreen *screen, const char *key)
    {
        return control<QLineEdit>(screen, key)->text();
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. The order follows the dependencies:
    // the repository needs a client for the suite, and the pages need router and repository.
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        router_ = std::make_unique<kit::Router>();
        // A blank page is enough here, since the tests look only at the location reached on
        // leaving, such as /mail/INBOX.
        router_->addRoute({.path = QStringLiteral("/mail/:folder"),
                           .name = QStringLiteral("mail"),
                           .builder = [](const kit::RouteMatch &) { return new QWidget; }});
        // Needed by the test that pushes the page. The lambda reads router_ and repository_ when a
        // page is built, so both must still be set at that time.
        router_->addRoute({.path = QStringLiteral("/accounts/add"),
                           .name = QStringLiteral("accounts-add"),
                           .builder = [this](const kit::RouteMatch &) -> QWidget * {
                               return new AddAccountScreen(router_.get(), std::nullopt,
                                                           std::make_shared<AddAccountCubit>(repository_));
                           }});
        root_ = std::make_unique<QWidget>();
        auto *l10n = new L10n(root_.get());
        // The advice texts are compared with English literals, so the language must not depend on
        // the machine.
        l10n->setDisplayLanguage(QStringLiteral("en"));
    }
    void cleanup()
    {
        // Takes down in reverse order of init: the pages hold a plain pointer to the router, and
        // the client behind the repository was made from the suite, so each user goes before what
        // it uses.
        root_.reset();
        router_.reset();
        repository_.reset();
        suite_.reset();
    }

    void blankInitialAddressStaysOnTheAddressStep()
    {
        // Drops earlier requests, so the loop below sees only those made after the page opens.
        suite_->clearRequests();
        AddAccountScreen *screen = open(QStringLiteral("   "));
        // A request that must not happen cannot be polled for, so the event loop gets 50 ms in
        // which a wrong one would show up.
        QTest::qWait(50);
        QCOMPARE(screen->currentSectionKey(), QStringLiteral("addAccountEmailStep"));
        // The three blanks are not copied into the field either.
        QCOMPARE(text(screen, "addAccountEmailField"), QString());
        for (const auto &r : suite_->requests())
            QVERIFY2(!r.path.contains(QLatin1String("discover")), qPrintable(r.path));
    }

    // The welcome screen's address is discovered at once; the server step comes prefilled,
    // "Test and add" adds the mailbox, and Done with nothing to pop goes to the mail.
    void initialAddressRunsToTheAddedMailbox()
    {
        // The blanks around the address are there on purpose: the user field and the done step
        // must both show it trimmed.
        AddAccountScreen *screen = open(QStringLiteral("  jo@corp.test "));
        // Discovery goes through the local suite and finishes later, so the step is polled instead
        // of compared at once.
        QTRY_COMPARE(screen->currentSectionKey(), QStringLiteral("addAccountServerStep"));
        QCOMPARE(text(screen, "addAccountHostField"), QStringLiteral("imap.corp.test"));
        QCOMPARE(text(screen, "addAccountUserField"), QStringLiteral("jo@corp.test"));
        // The port is chosen by the suite's answer, so only its presence is checked.
        QVERIFY(!text(screen, "addAccountPortField").isEmpty());
        QTest::keyClicks(control<QLineEdit>(screen, "addAccountPassField"), QStringLiteral("secret"));
        control<QPushButton>(screen, "addAccountConnectButton")->click();
        // Adding the mailbox is given the longer limit of the hang guard instead of the default of
        // QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(screen->currentSectionKey(), QStringLiteral("addAccountDoneStep"),
                                  hang_guard::kLimitMs);
        QCOMPARE(control<QLabel>(screen, "addAccountDoneAddress")->text(), QStringLiteral("jo@corp.test"));
        QVERIFY(control<QPushButton>(screen, "addAccountImportHistoryButton")->isVisibleTo(screen));
        // open() did not go through the router, so there is no page to return to and the button
        // has to navigate by itself.
        control<QPushButton>(screen, "addAccountDoneButton")->click();
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/mail/INBOX"));
    }

    // Reached by a push, the page pops itself with the added account's id (none here).
    void leavingAPushedPagePopsIt()
    {
        // Puts a page below the pushed one; otherwise there would be nothing to pop back to.
        router_->go(QStringLiteral("/mail/INBOX"));
        QTRY_COMPARE(router_->currentLocation(), QStringLiteral("/mail/INBOX"));
        // The result stays pending while the page is open and becomes ready when it is popped.
        auto pushed = router_->push(QStringLiteral("/accounts/add"));
        QTRY_VERIFY(qobject_cast<AddAccountScreen *>(router_->currentPage()));
        auto *screen = qobject_cast<AddAccountScreen *>(router_->currentPage());
        screen->findChild<QToolButton *>(QStringLiteral("addAccountBackButton"))->click();
        QTRY_VERIFY(pushed.isReady());
        // Leaving by the back button adds no account, so the value is invalid. The move uses up
        // pushed, which is why isReady() is checked first.
        QVERIFY(!QCoro::waitFor(std::move(pushed)).isValid());
        QCOMPARE(router_->currentLocation(), QStringLiteral("/mail/INBOX"));
    }

    void startTlsWithoutPortPrefillsTheUsualOne()
    {
        AddAccountScreen *screen = open();
        DiscoveredProvider p = provider();
        // With no port discovered, the field must take the IMAP default 993. The socket type does
        // not change that number and is itself kept as STARTTLS.
        p.imapPort = std::nullopt;
        p.socketType = QStringLiteral("STARTTLS");
        // Hands the result straight to the cubit without a request. The section changes within the
        // call, so a plain QCOMPARE is enough.
        screen->cubit()->useProvider(p);
        QCOMPARE(screen->currentSectionKey(), QStringLiteral("addAccountServerStep"));
        QCOMPARE(text(screen, "addAccountPortField"), QStringLiteral("993"));
        QCOMPARE(screen->socketType(), QStringLiteral("STARTTLS"));
        QCOMPARE(control<QComboBox>(screen, "addAccountSocketField")->currentText(),
                 QStringLiteral("STARTTLS"));
    }

    // The fields are filled once per page: a second discovery keeps the first one's values.
    void prefilledOnce()
    {
        AddAccountScreen *screen = open();
        screen->cubit()->useProvider(provider());
        DiscoveredProvider other = provider();
        other.imapHost = QStringLiteral("imap.other.test");
        // Only the cubit goes back to its start; the page and its fields remain. The second
        // provider therefore finds fields already filled, and its host imap.other.test is not
        // taken.
        screen->cubit()->reset();
        screen->cubit()->useProvider(other);
        QCOMPARE(text(screen, "addAccountHostField"), QStringLiteral("imap.corp.test"));
    }

    void protocolSwitch()
    {
        AddAccountScreen *screen = open();
        screen->cubit()->useProvider(provider());
        QCOMPARE(text(screen, "addAccountPortField"), QStringLiteral("143"));
        control<QPushButton>(screen, "addAccountProtocolPOP3")->click();
        QCOMPARE(screen->protocol(), QStringLiteral("POP3"));
        QCOMPARE(text(screen, "addAccountHostField"), QStringLiteral("pop.corp.test"));
        // The provider names a POP3 host but no port, so 995 is the protocol's default.
        QCOMPARE(text(screen, "addAccountPortField"), QStringLiteral("995"));
        control<QPushButton>(screen, "addAccountProtocolIMAP")->click();
        QCOMPARE(text(screen, "addAccountHostField"), QStringLiteral("imap.corp.test"));
        // Back on IMAP the discovered 143 returns, not the default 993.
        QCOMPARE(text(screen, "addAccountPortField"), QStringLiteral("143"));

        // Once the user typed a host, switching keeps both fields.
        control<QLineEdit>(screen, "addAccountHostField")->setText(QStringLiteral("mail.mine.test"));
        // The same click gave pop.corp.test and 995 before. After the edit the port stays at 143
        // too, although only the host was changed.
        control<QPushButton>(screen, "addAccountProtocolPOP3")->click();
        QCOMPARE(text(screen, "addAccountHostField"), QStringLiteral("mail.mine.test"));
        QCOMPARE(text(screen, "addAccountPortField"), QStringLiteral("143"));
    }

    void portOrDefault_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("port");
        // Text that is not a number counts like an empty field, and the protocol picks the port:
        // 993 for IMAP, 995 for POP3.
        QTest::newRow("letters imap") << "abc"
                                      << "IMAP" << 993;
        QTest::newRow("letters pop3") << "abc"
                                      << "POP3" << 995;
        QTest::newRow("empty pop3") << ""
                                    << "POP3" << 995;
        // A typed number wins over the protocol's default once its blanks are trimmed, so 1143
        // stays even for POP3.
        QTest::newRow("typed with blanks") << " 1143 "
                                           << "POP3" << 1143;
    }
    void portOrDefault()
    {
        QFETCH(QString, typed);
        QFETCH(QString, protocol);
        QFETCH(int, port);
        QCOMPARE(incomingPortOrDefault(typed, protocol), port);
    }

    void oauthTextsByProvider_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("shown"); // the name in every text of the page
        // Expected for Microsoft and also for a name the page has no advice of its own for, as the
        // Acme rows show.
        const QString microsoftAdvice = QStringLiteral(
            "If your organisation still allows password authentication, you can connect this account via "
            "IMAP. Many Microsoft tenants have disabled it.");
        QTest::newRow("Google") << "Google" << true << true
                                << "Enable two-step verification on your Google account, generate an “app "
                                   "password”, then enter it here instead of your usual password."
                                << "Google";
        // Without a declared sign-in the button is hidden and the body says so, but the app
        // password advice remains.
        QTest::newRow("Microsoft, not declared")
            << "Microsoft" << false << false << microsoftAdvice << "Microsoft";
        // The name holds U+202E, which would reverse the text after it. It has to be gone from the
        // body and the button alike, leaving "Acmeliam".
        QTest::newRow("name with an override")
            << QStringLiteral("Acme\u202Eliam") << true << true << microsoftAdvice << "Acmeliam";
        QTest::newRow("name with an override, not declared")
            << QStringLiteral("Acme\u202Eliam") << false << false << microsoftAdvice << "Acmeliam";
    }
    void oauthTextsByProvider()
    {
        QFETCH(QString, name);
        QFETCH(bool, available);
        QFETCH(bool, signIn);
        QFETCH(QString, advice);
        QFETCH(QString, shown);
        AddAccountScreen *screen = open();
        DiscoveredProvider p = provider(name);
        // This is what leads to the OAuth step; the same provider without it goes to the server
        // step in the tests above.
        p.authType = QStringLiteral("OAUTH2");
        p.oauthAvailable = available;
        screen->cubit()->useProvider(p);
        QCOMPARE(screen->currentSectionKey(), QStringLiteral("addAccountOAuthStep"));
        QCOMPARE(control<QPushButton>(screen, "addAccountOAuthButton")->isVisibleTo(screen), signIn);
        QCOMPARE(control<QLabel>(screen, "addAccountAppPasswordAdvice")->text(), advice);
        // Takes the texts from the L10n object that init placed under root_, so the expected
        // strings come from the catalogue the page uses.
        const AppL10n t = root_->findChild<L10n *>()->current();
        QCOMPARE(control<QLabel>(screen, "addAccountOAuthBody")->text(),
                 available ? t.addAccountScreenOAuthBody(shown) : t.addAccountScreenOAuthUnavailable(shown));
        // The label is compared only where the button is shown; without sign-in its text does not
        // matter.
        if (signIn)
            QCOMPARE(control<QPushButton>(screen, "addAccountOAuthButton")->text(),
                     t.addAccountScreenOAuthConnect(shown));
        // The way to a password stays open in every row, whether or not sign-in is available.
        control<QPushButton>(screen, "addAccountAppPasswordButton")->click();
        QCOMPARE(screen->currentSectionKey(), QStringLiteral("addAccountServerStep"));
    }
};

// As the class is defined in this .cpp file, its .moc is included below it.
RZ_TEST_CLASS(AddAccountScreenTest)
#include "add_account_screen_test.moc"
