// The folder list asked for as a session begins, against the local suite server: the mail
// window built a moment later takes it (one accounts request in all, and the open folder's
// first page asked for while the window is built), a failed one is not taken, and one is
// taken only once.
#include "features/messages/application/mail_fixture.h"

#include "app/router/app_router.h"
#include "app/shell/folder_list_preload.h"
#include "app/shell/mail_shell.h"
#include "app/shell/message_list_provider.h"
#include "core/api/mail_api_client.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "kit/clock.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/service_registry.h"
#include "localsuite/fault_rule.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QTest>

#include <algorithm>

namespace {

// The mail routes over a router without a session redirect, the folder list made per window.
struct PreloadShellRoutes {
    kit::Router router;
    kit::RouterView *view;
    // Whether the window had its list holder (its first page asked for) when it was built.
    bool holderWhenBuilt = false;
    // The last folder list holder made.
    std::weak_ptr<FolderListCubit> lastMade;

    explicit PreloadShellRoutes(MailFixture &fx)
    {
        auto &registry = kit::ServiceRegistry::instance();
        registry.reset();
        auto accounts = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx.http));
        registry.registerSingleton<MessageRepository>(fx.repository);
        registry.registerFactory<FolderListCubit>([this, accounts] {
            auto made = std::make_shared<FolderListCubit>(accounts, nullptr, nullptr);
            lastMade = made;
            return made;
        });
        router.addShellRoute({
            .build = [this](const kit::RouteMatch &m) -> QWidget * {
                auto *shell = new MailShell(AppRouter::shellInputsFrom(m), &router);
                holderWhenBuilt = shell->listProvider()->current() != nullptr;
                return shell;
            },
            .update =
                [](QWidget *shell, const kit::RouteMatch &m) {
                    static_cast<MailShell *>(shell)->setInputs(AppRouter::shellInputsFrom(m));
                },
            .routes = {{.path = QStringLiteral("/mail/:folder"), .name = QStringLiteral("mail")}},
        });
        view = new kit::RouterView(&router);
        view->resize(1200, 800);
    }
    ~PreloadShellRoutes()
    {
        delete view;
        kit::ServiceRegistry::instance().reset();
    }

    MailShell *shell() const { return qobject_cast<MailShell *>(router.currentPage()); }
};

} // namespace

class FolderListPreloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowTakesThePreloadedList_data();
    void windowTakesThePreloadedList();
    void takenOnlyOnce();
};

void FolderListPreloadTest::windowTakesThePreloadedList_data()
{
    QTest::addColumn<bool>("preload");
    QTest::addColumn<bool>("accountsFail");
    QTest::addColumn<bool>("holderWhenBuilt");
    QTest::addColumn<int>("accountRequests");

    QTest::newRow("no preload: the window asks") << false << false << false << 1;
    QTest::newRow("preloaded: taken, one request") << true << false << true << 1;
    // The failed answer is not shown: the window asks again, and gets the list.
    QTest::newRow("preload failed: the window asks again") << true << true << false << 2;
}

void FolderListPreloadTest::windowTakesThePreloadedList()
{
    QFETCH(bool, preload);
    QFETCH(bool, accountsFail);
    QFETCH(bool, holderWhenBuilt);
    QFETCH(int, accountRequests);

    MailFixture fx;
    PreloadShellRoutes routes(fx);
    if (accountsFail) {
        localsuite::FaultRule broken;
        broken.method = QStringLiteral("GET");
        broken.path = QStringLiteral("/api/v1/accounts");
        broken.status = 500;
        broken.body = R"({"error":"boom"})";
        fx.server().addFault(broken);
    }
    if (preload) {
        // The preload is kept for a few seconds: its clock runs slow here, so that a busy
        // machine's turns do not outlast the keeping before the window is built.
        kit::Clock::setCurrent(std::make_shared<kit::ScaledClock>(0.01));
        preloadFolderList();
        kit::Clock::setCurrent(nullptr);
        // The answer is back before the window is built, as when the session is restored.
        QTRY_COMPARE(fx.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 1);
        QTRY_VERIFY(routes.lastMade.lock()
                    && !std::holds_alternative<FolderListLoading>(routes.lastMade.lock()->state()));
    }
    routes.router.go(QStringLiteral("/mail/INBOX"));
    QTRY_VERIFY(routes.shell());
    routes.view->show();
    QCOMPARE(routes.holderWhenBuilt, holderWhenBuilt);
    QTRY_VERIFY(routes.shell()->listProvider()->current());
    QCOMPARE(routes.shell()->listProvider()->current()->folderId(), MailFixture::inbox);
    QTRY_VERIFY(std::holds_alternative<MessageListLoaded>(routes.shell()->listProvider()->current()->state()));
    // A request sent now is the barrier: a stray one the window had started would have left
    // before it; once it and every logged request are answered, a stray one would show.
    (void)await(fx.repository->listOutbox(MailFixture::account));
    QVERIFY(spinUntil([&] {
        return std::ranges::all_of(fx.suite.requests(),
                                   [](const localsuite::LoggedRequest &r) { return r.status != 0; });
    }));
    QCOMPARE(fx.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), accountRequests);
}

void FolderListPreloadTest::takenOnlyOnce()
{
    MailFixture fx;
    PreloadShellRoutes routes(fx);
    QVERIFY(!takePreloadedFolderList());
    preloadFolderList();
    const std::shared_ptr<FolderListCubit> first = takePreloadedFolderList();
    QVERIFY(first);
    QVERIFY(!takePreloadedFolderList());
    // A second session's preload replaces an untaken one.
    preloadFolderList();
    preloadFolderList();
    const std::shared_ptr<FolderListCubit> again = takePreloadedFolderList();
    QVERIFY(again && again != first);
    QVERIFY(!takePreloadedFolderList());
    QTRY_VERIFY(again->loaded());
}

RZ_TEST_CLASS(FolderListPreloadTest)
#include "folder_list_preload_test.moc"
