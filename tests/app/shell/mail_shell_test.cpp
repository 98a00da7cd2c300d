/*
 * Runs a real MailShell behind a router and checks what the window does as its location changes.
 * ShellFixture wires the mail routes, the router builds the shell for the first location and feeds
 * later ones into the same widget, and the tests then read the shell's body, rail, ribbon and list
 * provider. The service registry is shared by the whole process, so a test registers its services
 * after building the fixture, whose constructor clears them, and before opening a location. Much
 * of the work finishes in the event loop, which is why results are mostly polled rather than
 * compared once.
 */
#include "features/messages/application/mail_fixture.h"

#include "app/router/app_router.h"
#include "app/shell/mail_body.h"
#include "app/shell/mail_focus_regions.h"
#include "app/shell/mail_shell.h"
#include "app/shell/module_rail.h"
#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "core/desktop/shell_chrome.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/service_registry.h"
#include "localsuite/mailbox_store.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The application's mail routes over a router without a session redirect.
struct ShellFixture {
    // Declared before the view that uses it, and destroyed after it, because the destructor body
    // deletes the view before the members go.
    kit::Router router;
    kit::RouterView *view;
    // Records the settings and add-account requests in the order they arrive, over the whole life
    // of the fixture. Nothing clears it between navigations.
    QStringList opened;

    ShellFixture()
    {
        // Services left by an earlier test, including one that failed before its own reset, would
        // otherwise be picked up by this shell. It also means that anything registered before this
        // constructor runs is lost.
        kit::ServiceRegistry::instance().reset();
        router.addShellRoute({
            .build = [this](const kit::RouteMatch &m) -> QWidget * {
                // The lambdas keep the fixture's address, so a ShellFixture has to stay where it
                // was built and must not be copied or moved.
                auto *shell = new MailShell(AppRouter::shellInputsFrom(m), &router);
                shell->openSettings = [this](QWidget *) { opened << QStringLiteral("settings"); };
                shell->openAddAccount = [this](QWidget *) { opened << QStringLiteral("addAccount"); };
                return shell;
            },
            .update =
                [](QWidget *shell, const kit::RouteMatch &m) {
                    // The cast is unchecked and relies on the build callback above, which creates
                    // nothing but a MailShell for these routes.
                    static_cast<MailShell *>(shell)->setInputs(AppRouter::shellInputsFrom(m));
                },
            .routes = {{.path = QStringLiteral("/mail/:folder"), .name = QStringLiteral("mail")},
                       {.path = QStringLiteral("/mail/:folder/:messageId"),
                        .name = QStringLiteral("mail-message")}},
        });
        view = new kit::RouterView(&router);
        view->resize(1400, 800);
    }
    // The view is a top-level widget without a parent, so nothing else deletes it.
    ~ShellFixture() { delete view; }

    // Null until the router has built a page, and also null if the page is not a MailShell. Ask
    // again after a navigation instead of assuming that the pointer is set.
    MailShell *shell() const { return qobject_cast<MailShell *>(router.currentPage()); }

    // Goes to the location, waits for the shell to exist, shows the view, then waits until the
    // startup actions have run. The view is shown before the second wait because those actions
    // follow the first frame. Returns false when either wait reaches the hang limit, so callers
    // wrap it in QVERIFY.
    bool open(const QString &location)
    {
        router.go(location);
        if (!QTest::qWaitFor([&] { return shell() != nullptr; }, hang_guard::kLimitMs))
            return false;
        view->show();
        return QTest::qWaitFor([&] { return shell()->startupActionsRan(); }, hang_guard::kLimitMs);
    }
};

} // namespace

class MailShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routeRequestsAreConsumed_data();
    void routeRequestsAreConsumed();
    void requestAgainWhileMountedOpensAgain();
    void queryAndScope_data();
    void queryAndScope();
    void framesTheWindow();
    void firstFrameWaitsAShortWhileForTheApps();
    void chromeMountedOnceAndWithdrawn();
    void f6CyclesTheShellRegions();
    void viewTabCyclesTheReadingPane();
    void ribbonFollowsTheFolderShown();
};

// Each row gives the location opened, the location left once the request is consumed, and the
// openers called. Only the request parameter is removed: "?q=abc&parametres=1" becomes "?q=abc".
// The value has to be exactly "1", so "parametres=true" opens nothing and stays in the location.
void MailShellTest::routeRequestsAreConsumed_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("settings") << "/mail/INBOX?parametres=1"
                              << "/mail/INBOX" << QStringList{"settings"};
    QTest::newRow("add account") << "/mail/INBOX?ajouterCompte=1"
                                 << "/mail/INBOX" << QStringList{"addAccount"};
    QTest::newRow("other parameters stay") << "/mail/INBOX?q=abc&parametres=1"
                                           << "/mail/INBOX?q=abc" << QStringList{"settings"};
    QTest::newRow("not exactly 1") << "/mail/INBOX?parametres=true"
                                   << "/mail/INBOX?parametres=true" << QStringList{};
}

void MailShellTest::routeRequestsAreConsumed()
{
    QFETCH(QString, location);
    QFETCH(QString, after);
    QFETCH(QStringList, opened);
    ShellFixture f;
    QVERIFY(f.open(location));
    // The location is polled because the parameter may be removed after open() returns. In the row
    // where nothing is consumed this matches at once, and the empty list below is still meaningful
    // because open() has already waited for the startup actions.
    QTRY_COMPARE(f.router.currentLocation(), after);
    QCOMPARE(f.opened, opened);
    // The flag must be cleared in the shell's inputs too, not just in the location.
    QCOMPARE(f.shell()->inputs().openSettings, false);
}

// The second request has the same text as the first. It counts as new because the location went
// back to "/mail/INBOX" in between, so the test waits for that before navigating again.
void MailShellTest::requestAgainWhileMountedOpensAgain()
{
    ShellFixture f;
    QVERIFY(f.open(QStringLiteral("/mail/INBOX?parametres=1")));
    QTRY_COMPARE(f.router.currentLocation(), QStringLiteral("/mail/INBOX"));
    MailShell *shell = f.shell();
    f.router.go(QStringLiteral("/mail/INBOX?parametres=1"));
    // The fixture's list is cumulative: one entry from the opening and one from the repeated
    // request.
    QTRY_COMPARE(f.opened.size(), 2);
    QTRY_COMPARE(f.router.currentLocation(), QStringLiteral("/mail/INBOX"));
    QCOMPARE(f.shell(), shell); // the same window all along
}

// Both values are trimmed, and the scope counts only beside a query that is not blank: " abc "
// with " f-1 " gives "abc" and "f-1", while "   " with "f-1" gives neither.
void MailShellTest::queryAndScope_data()
{
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("effectiveScope");
    QTest::newRow("both") << " abc "
                          << " f-1 "
                          << "abc"
                          << "f-1";
    QTest::newRow("blank query drops the scope") << "   "
                                                 << "f-1"
                                                 << ""
                                                 << "";
    QTest::newRow("scope without query") << ""
                                         << "f-1"
                                         << ""
                                         << "";
    QTest::newRow("blank scope") << "abc"
                                 << "  "
                                 << "abc"
                                 << "";
}

// Works on plain inputs, without a router or a widget.
void MailShellTest::queryAndScope()
{
    QFETCH(QString, q);
    QFETCH(QString, scope);
    QFETCH(QString, query);
    QFETCH(QString, effectiveScope);
    MailShellInputs in{.folder = QStringLiteral("INBOX"), .searchText = q, .searchScope = scope};
    // An absent value and an empty one compare the same here, so the table's "" stands for either.
    QCOMPARE(MailShell::effectiveQuery(in).value_or(QString()), query);
    QCOMPARE(MailShell::effectiveScope(in).value_or(QString()), effectiveScope);
}

void MailShellTest::framesTheWindow()
{
    ShellFixture f;
    QVERIFY(f.open(QStringLiteral("/mail/INBOX")));
    MailShell *shell = f.shell();
    QVERIFY(shell->findChild<QWidget *>(QStringLiteral("mailTitleBar")));
    auto *rail = shell->findChild<ModuleRail *>(QStringLiteral("moduleRail"));
    QVERIFY(rail && rail->isVisible());
    QCOMPARE(rail->target(), ModuleRailTarget::mail);
    QVERIFY(shell->body()->isVisible());
    // No folder list loaded: the folder pane and the placeholder, no list holder.
    QCOMPARE(shell->body()->arrangement(), MailBody::Arrangement::noFolder);
    QVERIFY(shell->findChild<QWidget *>(QStringLiteral("folderSidebar"))->isVisible());
    QVERIFY(!shell->listProvider()->current());
    QVERIFY(!shell->findChild<QWidget *>(QStringLiteral("composeTabsBar")));

    // The pane was visible just above, so one toggle has to hide it.
    shell->toggleFoldersPane();
    QVERIFY(!shell->body()->isSidebarShown());
}

void MailShellTest::firstFrameWaitsAShortWhileForTheApps()
{
    // No account, so no catalogue of apps will answer: the shell holds its first frame a short
    // while, then paints (and runs what follows its first frame) all the same.
    ShellFixture f;
    // Does not use open(), which returns after the startup actions have run, when the held state
    // checked below is already over.
    f.router.go(QStringLiteral("/mail/INBOX"));
    QTRY_VERIFY(f.shell() != nullptr);
    MailShell *shell = f.shell();
    QVERIFY(!shell->appPane()->catalogAnswered());
    // Painting is switched off on the shell itself while it waits. This is read before the view is
    // shown, so the hold is in place before a first frame could appear.
    QVERIFY(!shell->updatesEnabled());
    f.view->show();
    QTRY_VERIFY_WITH_TIMEOUT(shell->startupActionsRan(), hang_guard::kLimitMs);
    QVERIFY(shell->updatesEnabled());
}

void MailShellTest::chromeMountedOnceAndWithdrawn()
{
    // The shells of earlier tests withdraw theirs after their removal.
    QTRY_COMPARE(shellChromeMountCount(), 0);
    // The poll above has just established zero, so the counts below are exact and not relative to
    // leftovers.
    const int before = 0;
    {
        ShellFixture f;
        QVERIFY(f.open(QStringLiteral("/mail/INBOX")));
        QCOMPARE(shellChromeMountCount(), before + 1);
        // Another folder on the same route reaches the mounted shell through the update callback.
        // A rebuilt shell would risk a second mount, so the count is read again once the new
        // folder has arrived.
        f.router.go(QStringLiteral("/mail/SENT"));
        QTRY_COMPARE(f.shell()->inputs().folder, QStringLiteral("SENT"));
        QCOMPARE(shellChromeMountCount(), before + 1);
    }
    // The block above destroyed the fixture and with it the shell. The count is polled because the
    // withdrawal may come after the destruction.
    QTRY_COMPARE(shellChromeMountCount(), before);
}

void MailShellTest::f6CyclesTheShellRegions()
{
    ShellFixture f;
    QVERIFY(f.open(QStringLiteral("/mail/INBOX")));
    // QApplication::focusWidget() returns null while no window of the application is active, and
    // the key clicks below need a widget to go to.
    QVERIFY(QTest::qWaitForWindowActive(f.view));
    MailFocusRegions *regions = f.shell()->focusRegions();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(regions->focusedRegion(), std::optional(MailFocusRegions::folders));
    // Only the folders pane of the body is shown without a folder list: F6 goes on to the
    // title bar and the ribbon, and comes back to it.
    for (MailFocusRegions::Region next :
         {MailFocusRegions::titleBar, MailFocusRegions::ribbon, MailFocusRegions::folders}) {
        // The focus widget is read afresh for each press, since the previous F6 moved it.
        // Comparing with an optional makes a press that leaves no region focused fail as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(regions->focusedRegion(), std::optional(next));
    }
}

// The View tab writes the position to the server's settings, and the window's panes follow
// the settings holder: right, bottom, off, and right again.
void MailShellTest::viewTabCyclesTheReadingPane()
{
    LocalSuiteFixture suite;
    auto accounts = std::make_shared<AccountRepository>(apiClientFor(suite));
    ShellFixture f;
    auto settings = std::make_shared<UserSettingsCubit>(accounts);
    // After the fixture, whose constructor resets the registry, and before open(), so that the
    // shell finds the holder while it is being built.
    kit::ServiceRegistry::instance().registerSingleton<UserSettingsCubit>(settings);
    QVERIFY(f.open(QStringLiteral("/mail/INBOX")));
    QCOMPARE(f.shell()->body()->inputs().readingPanePosition, QStringLiteral("right"));
    auto *ribbon = f.shell()->findChild<ribbon::MailRibbon *>();
    QVERIFY(ribbon);
    ribbon->setTab(ribbon::MailRibbon::view);
    auto *button = ribbon->findChild<ribbon::RibbonButton *>(QStringLiteral("viewReadingPaneButton"));
    QVERIFY(button);
    // Loads the settings through the repository instead of asking the cubit, so it proves that the
    // value was written and not merely shown. A missing key gives a null string, which matches
    // none of the expected positions.
    const auto stored = [&accounts] {
        for (const auto &[key, value] : QCoro::waitFor(accounts->loadUserSettings()))
            if (key == QLatin1String("readingPanePosition"))
                return value;
        return QString();
    };
    // Starts from "right", so three clicks visit each position once and end where they began.
    for (const QString &expected :
         {QStringLiteral("bottom"), QStringLiteral("off"), QStringLiteral("right")}) {
        QVERIFY(button->hasAction());
        button->click();
        QTRY_COMPARE(f.shell()->body()->inputs().readingPanePosition, expected);
        // Each poll calls stored() again and so loads the settings anew. Waiting here also lets
        // one write finish before the next click.
        QTRY_COMPARE(stored(), expected);
    }
    kit::ServiceRegistry::instance().reset();
}

// Another folder opened with no message open: the ribbon acts on the new folder's list (its
// selection enables Delete, Mark all read reaches it), not on the list it showed before.
void MailShellTest::ribbonFollowsTheFolderShown()
{
    MailFixture fx;
    localsuite::MailboxStore store(fx.server());
    // Both folders get two messages with ids made from the folder id, such as the archive id
    // followed by "-m1". A ribbon still bound to the inbox therefore could not pass by finding the
    // same ids there.
    for (const QString &folder : {MailFixture::inbox, MailFixture::archive}) {
        for (int i = 1; i <= 2; ++i) {
            localsuite::NewMessage m;
            m.id = folder + QStringLiteral("-m%1").arg(i);
            m.accountId = MailFixture::account;
            m.folderId = folder;
            m.subject = QStringLiteral("Subject %1").arg(i);
            m.fromAddress = QStringLiteral("alice@example.test");
            m.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * i);
            store.insert(m);
        }
    }
    store.refreshCounts(MailFixture::account);
    ShellFixture f;
    auto accounts = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx.http));
    auto &registry = kit::ServiceRegistry::instance();
    // The list provider and the folder list take their data from the same fixture server, through
    // these registrations. They have to follow the ShellFixture, which empties the registry.
    registry.registerSingleton<MessageRepository>(fx.repository);
    registry.registerFactory<FolderListCubit>(
        [accounts] { return std::make_shared<FolderListCubit>(accounts, nullptr, nullptr); });
    QVERIFY(f.open(QStringLiteral("/mail/INBOX")));
    auto *ribbon = f.shell()->findChild<ribbon::MailRibbon *>();
    QVERIFY(ribbon);
    // Waits until the ribbon is bound to the inbox; without that, the later change to the archive
    // would not show that it had let go of an earlier list.
    QTRY_COMPARE(ribbon->context().listFolderId, MailFixture::inbox);

    f.router.go(QStringLiteral("/mail/") + MailFixture::archive);
    MessageListCubit *archive = nullptr;
    // The holder is fetched again on every poll, because the inbox's one, or none at all, may be
    // current at first. The null test comes before the folder id is read.
    QTRY_VERIFY((archive = f.shell()->listProvider()->current())
                && archive->folderId() == MailFixture::archive);
    // The alternative is checked first because std::get throws on any other state.
    QTRY_VERIFY(std::holds_alternative<MessageListLoaded>(archive->state())
                && std::get<MessageListLoaded>(archive->state()).messages.size() == 2);
    QTRY_COMPARE(ribbon->context().listFolderId, MailFixture::archive);
    // The ribbon and its actions each keep a list holder, and both must have moved to the
    // archive's; a button could otherwise act on the list shown before.
    QCOMPARE(ribbon->listHolder(), archive);
    QCOMPARE(ribbon->actions().listHolder(), archive);

    archive->toggleSelection(MailFixture::archive + QStringLiteral("-m1"));
    archive->toggleSelection(MailFixture::archive + QStringLiteral("-m2"));
    QTRY_COMPARE(ribbon->context().target.size(), 2);
    auto *remove = ribbon->findChild<ribbon::RibbonButton *>(QStringLiteral("ribbonDeleteButton"));
    QVERIFY(remove);
    QTRY_VERIFY(remove->hasAction());
    // Leaves with two messages still selected. The archive pointer must not be used from here on,
    // since changing folder closes the old holder and deletes it later.
    f.router.go(QStringLiteral("/mail/INBOX"));
    QTRY_COMPARE(ribbon->context().listFolderId, MailFixture::inbox);
    kit::ServiceRegistry::instance().reset();
}

RZ_TEST_CLASS(MailShellTest)
#include "mail_shell_test.moc"
