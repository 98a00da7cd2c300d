#include "app/router/app_router.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/files_module_page.h"
#include "app/shell/mail_shell.h"
#include "app/shell/module_page_frame.h"
#include "app/shell/startup_probe.h"
#include "core/auth/auth_events.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/application/onboarding_gate.h"
#include "features/account/presentation/add_account_screen.h"
#include "features/account/presentation/contacts_screen.h"
#include "features/account/presentation/rules_screen.h"
#include "features/account/presentation/welcome_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/compose/compose_launch.h"
#include "features/organisation/presentation/org_explorer_screen.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "platform_adapter/secure_store_error.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A new message to `address`, asked from a module page.
void writeFromModulePage(QWidget *page, kit::Router *router, const QString &accountId, const QString &address)
{
    ComposePrefill prefill;
    prefill.to = address;
    // With compose tabs the new message waits in the mail window: go there.
    const bool tabs = kit::diOrNull<ComposeSessionController>() != nullptr;
    launchCompose(page, accountId, prefill);
    if (tabs && router)
        router->go(QStringLiteral("/mail/INBOX"));
}

// The contacts module in the frame of the module pages.
QWidget *buildContactsPage(kit::Router *router)
{
    QPointer<kit::Router> r(router);
    auto *frame = new ModulePageFrame(ModuleRailTarget::contacts, router, router->pageHost());
    frame->setObjectName(QStringLiteral("contactsPage"));
    QPointer<ModulePageFrame> f(frame);
    ContactsScreen::Hooks hooks;
    hooks.go = [r](const QString &location) {
        if (r)
            r->go(location);
    };
    hooks.isNarrow = [f] { return f && f->isNarrow(); };
    hooks.openDrawer = [f] {
        if (f)
            f->openDrawer();
    };
    hooks.closeDrawer = [f] {
        if (f)
            f->closeDrawer();
    };
    hooks.composeTo = [r, f](QString accountId, QString address) -> QCoro::Task<> {
        if (f)
            writeFromModulePage(f, r, accountId, address);
        co_return;
    };
    auto *screen = new ContactsScreen(kit::di<ContactsCubit>(), hooks);
    QObject::connect(frame, &ModulePageFrame::visitedAgain, screen, &ContactsScreen::refresh);
    frame->setParts({.top = screen->topBar(),
                     .side = screen->sidebar(),
                     .sideWidth = 260,
                     .content = screen,
                     .drawerButton = false,
                     .sideDivider = true});
    QObject::connect(frame, &ModulePageFrame::narrowChanged, screen,
                     [screen](bool) { screen->applySidebar(); });
    return frame;
}

// The rules page in the frame of the module pages; `from` seeds a new rule on that sender.
QWidget *buildRulesPage(kit::Router *router, std::optional<QString> from)
{
    QPointer<kit::Router> r(router);
    auto *frame = new ModulePageFrame(ModuleRailTarget::rules, router, router->pageHost());
    frame->setObjectName(QStringLiteral("rulesPage"));
    RulesScreen::Hooks hooks;
    hooks.back = [r] { return r && r->canPop() && r->pop(); };
    hooks.go = [r](const QString &location) {
        if (r)
            r->go(location);
    };
    auto *screen = new RulesScreen(kit::di<RulesCubit>(), std::move(from), hooks);
    frame->setParts({.top = screen->topBar(), .content = screen});
    return frame;
}

// The organisation module in the frame of the module pages; a card writes to its person.
QWidget *buildOrganisationPage(kit::Router *router)
{
    auto *frame = new ModulePageFrame(ModuleRailTarget::organisation, router, router->pageHost());
    frame->setObjectName(QStringLiteral("organisationPage"));
    QPointer<ModulePageFrame> f(frame);
    QPointer<kit::Router> r(router);
    OrgExplorerScreen::Hooks hooks;
    hooks.composeTo = [f, r](QString accountId, QString address) {
        if (f)
            writeFromModulePage(f, r, accountId, address);
    };
    auto *screen = new OrgExplorerScreen(kit::di<OrgExplorerCubit>(), hooks);
    frame->setParts({.content = screen, .drawerButton = false});
    return frame;
}

// A kept page taken back while hidden (the page on screen is only given its new location): its
// data is asked for again now, before it shows.
void revisit(QWidget *page)
{
    if (auto *frame = qobject_cast<ModulePageFrame *>(page); frame && frame->isHidden())
        frame->visitAgain();
}

CalendarScreen::RouteFlags calendarFlags(const kit::RouteMatch &match)
{
    return {.vue = match.queryParam(QStringLiteral("vue")),
            .nouveau = match.queryParam(QStringLiteral("nouveau"))};
}

// The calendar module in the frame of the module pages.
QWidget *buildCalendarPage(kit::Router *router, const kit::RouteMatch &match)
{
    QPointer<kit::Router> r(router);
    auto *frame = new ModulePageFrame(ModuleRailTarget::calendar, router, router->pageHost());
    frame->setObjectName(QStringLiteral("calendarPage"));
    QPointer<ModulePageFrame> f(frame);
    CalendarScreen::Hooks hooks;
    hooks.isNarrow = [f] { return f && f->isNarrow(); };
    hooks.openDrawer = [f] {
        if (f)
            f->openDrawer();
    };
    hooks.replaceLocation = [r] {
        if (r)
            r->go(QStringLiteral("/calendar"));
    };
    hooks.mailAccountId = [f]() -> std::optional<QString> {
        const auto *loaded = f && f->folders() ? std::get_if<FolderListLoaded>(&f->folders()->state())
                                               : nullptr;
        return loaded ? loaded->accountId : std::nullopt;
    };
    hooks.composeMail = [f](QString accountId) {
        if (!f)
            return;
        launchCompose(f, ComposeRequest{.accountId = accountId,
                                        .repository = kit::diOrNull<MessageRepository>(),
                                        .outsideShell = true});
    };
    auto *screen = new CalendarScreen(kit::di<CalendarCubit>(), hooks, calendarFlags(match));
    QObject::connect(frame, &ModulePageFrame::visitedAgain, screen, &CalendarScreen::refresh);
    frame->setParts({.top = screen->topBar(),
                     .side = screen->sidePane(),
                     .sideWidth = CalendarSidebar::kWidth,
                     .drawerWidth = CalendarSidebar::kWidth,
                     .content = screen,
                     .drawerButton = false,
                     .sideDivider = true});
    QObject::connect(frame, &ModulePageFrame::narrowChanged, screen, [screen](bool) { screen->applyPane(); });
    return frame;
}

QCoro::Task<> continueFromWelcome(kit::Router *router, QPointer<QWidget> page, QString address)
{
    co_await kit::di<OnboardingGate>()->markSeen();
    if (page)
        router->go(QStringLiteral("/accounts/add"), address);
}

QCoro::Task<> skipWelcome(kit::Router *router, QPointer<QWidget> page)
{
    co_await kit::di<OnboardingGate>()->markSeen();
    if (page)
        router->go(QString::fromLatin1(AppRouter::kStartLocation));
}

// Said on the page the navigation ends on, once it is in place.
void tellSecureStoreNotAnswering(kit::Router *router)
{
    if (!router)
        return;
    QTimer::singleShot(0, router, [router] {
        QWidget *page = router->currentPage();
        if (!page)
            return;
        Notice notice;
        const L10n *l10n = provided<L10n>(page);
        notice.text = (l10n ? *l10n : L10n::program()).current().secureStoreNotAnswering();
        NoticeHost::ofWindow(page)->showNotice(std::move(notice));
    });
}

} // namespace

bool AppRouter::keepsMailShell(const kit::RouteMatch &next)
{
    // The other modules of the rail: the mail window waits hidden, with its compose windows, its
    // list and its live updates, and shows again as it was. Signing out, the welcome and
    // add-account pages and an unknown location end it, so that no state of a session outlives it.
    static const QStringList modules{QStringLiteral("calendar"), QStringLiteral("contacts"),
                                     QStringLiteral("organisation"), QStringLiteral("files"),
                                     QStringLiteral("rules")};
    return !next.isUnknown() && next.error.isEmpty() && modules.contains(next.name);
}

bool AppRouter::keepsModulePage(const kit::RouteMatch &next)
{
    // The calendar and the contacts come back as they were left (the period, the view, the
    // scope, the selection), with their data read again, across a trip to any module of the
    // rail; as with mail, anything else ends them.
    return keepsMailShell(next) || next.name == QLatin1String("mail")
           || next.name == QLatin1String("mail-message");
}

void AppRouter::releasePagesOfAnOldTheme(kit::Router &router)
{
    // The mail window follows a theme change itself (it keeps compose windows and drafts).
    router.releaseKept([](QWidget *page) { return qobject_cast<MailShell *>(page) == nullptr; });
}

MailShellInputs AppRouter::shellInputsFrom(const kit::RouteMatch &match)
{
    MailShellInputs inputs;
    inputs.folder = match.pathParam(QStringLiteral("folder")).value_or(QString());
    inputs.messageId = match.pathParam(QStringLiteral("messageId"));
    inputs.searchText = match.queryParam(QStringLiteral("q"));
    inputs.searchScope = match.queryParam(QStringLiteral("scope"));
    inputs.openSettings = match.queryParam(QStringLiteral("parametres")) == QStringLiteral("1");
    inputs.openAddAccount = match.queryParam(QStringLiteral("ajouterCompte")) == QStringLiteral("1");
    return inputs;
}

QString AppRouter::unknownRouteText(const QString &location)
{
    return QStringLiteral("Route inconnue : ") + location;
}

QCoro::Task<std::optional<QString>> AppRouter::redirect(const kit::RouteMatch &match, kit::Router *router)
{
    const QString path = match.path;
    auto storage = kit::di<SecureTokenStorage>();
    std::optional<QString> token;
    try {
        token = co_await storage->readAccessToken();
        startupStep("token-read");
        // The onboarding gate asks the server: not before the start-up check has decided whether
        // the stored session still stands.
        if (token && !token->isEmpty() && path.startsWith(QLatin1String("/mail"))) {
            if (auto coordinator = kit::diOrNull<RefreshCoordinator>();
                coordinator && coordinator->isRestoring()) {
                co_await coordinator->waitForRestore();
                token = co_await storage->readAccessToken();
                startupStep("session-restored");
            }
        }
    } catch (const SecureStoreUnavailable &) {
        // Nothing is known about the session: it is kept, and the user is told why the next
        // steps may fail.
        tellSecureStoreNotAnswering(router);
        co_return std::nullopt;
    }
    const bool session = token && !token->isEmpty();
    if (path == QLatin1String("/login"))
        co_return session ? std::optional<QString>(QString::fromLatin1(kStartLocation)) : std::nullopt;
    if (!session)
        co_return QStringLiteral("/login");
    if (path.startsWith(QLatin1String("/mail"))) {
        auto gate = kit::di<OnboardingGate>();
        const bool welcome = co_await gate->shouldShow();
        startupStep("onboarding-checked");
        if (welcome)
            co_return QStringLiteral("/welcome");
    }
    co_return std::nullopt;
}

std::unique_ptr<kit::Router> AppRouter::config()
{
    auto router = std::make_unique<kit::Router>();
    kit::Router *r = router.get();
    router->setRefreshSource(kit::di<AuthEvents>().get(), &AuthEvents::notified);
    router->setStartLocation(QString::fromLatin1(kStartLocation));

    router->addRoute(
        {.path = QStringLiteral("/login"),
         .name = QStringLiteral("login"),
         .builder = [r](const kit::RouteMatch &) -> QWidget * { return new LoginScreen(r, r->pageHost()); }});
    router->addShellRoute({
        .build = [r](const kit::RouteMatch &m) -> QWidget * {
            return new MailShell(shellInputsFrom(m), r, r->pageHost());
        },
        .update =
            [](QWidget *shell, const kit::RouteMatch &m) {
                static_cast<MailShell *>(shell)->setInputs(shellInputsFrom(m));
            },
        .routes = {{.path = QStringLiteral("/mail/:folder"), .name = QStringLiteral("mail")},
                   {.path = QStringLiteral("/mail/:folder/:messageId"),
                    .name = QStringLiteral("mail-message")}},
        .keepAlive = &keepsMailShell,
    });
    router->addRoute({.path = QStringLiteral("/settings"),
                      .name = QStringLiteral("settings"),
                      .redirect = [](const kit::RouteMatch &) {
                          return std::optional<QString>(QStringLiteral("/mail/INBOX?parametres=1"));
                      }});
    router->addRoute(
        {.path = QStringLiteral("/welcome"),
         .name = QStringLiteral("welcome"),
         .builder = [r](const kit::RouteMatch &) -> QWidget * {
             auto alive = std::make_shared<QPointer<QWidget>>();
             auto *page
                 = new WelcomeScreen([r, alive](
                                         const QString &address) { continueFromWelcome(r, *alive, address); },
                                     [r, alive] { skipWelcome(r, *alive); });
             *alive = page;
             return page;
         }});
    router->addRoute({.path = QStringLiteral("/accounts/add"),
                      .name = QStringLiteral("accounts-add"),
                      .builder = [r](const kit::RouteMatch &m) -> QWidget * {
                          std::optional<QString> address;
                          if (m.extra.typeId() == QMetaType::QString)
                              address = m.extra.toString();
                          return new AddAccountScreen(r, address);
                      }});
    // A shell of its own: putting "/calendar" in place of "/calendar?vue=..." keeps the page, and
    // so does a trip to another module; a later "/calendar?vue=..." applies to the kept page.
    router->addShellRoute({
        .build = [r](const kit::RouteMatch &m) -> QWidget * { return buildCalendarPage(r, m); },
        .update =
            [](QWidget *page, const kit::RouteMatch &m) {
                if (auto *screen = page->findChild<CalendarScreen *>())
                    screen->setRouteFlags(calendarFlags(m));
                revisit(page);
            },
        .routes = {{.path = QStringLiteral("/calendar"), .name = QStringLiteral("calendar")}},
        .keepAlive = &keepsModulePage,
    });
    router->addShellRoute({
        .build = [r](const kit::RouteMatch &) -> QWidget * { return buildContactsPage(r); },
        .update = [](QWidget *page, const kit::RouteMatch &) { revisit(page); },
        .routes = {{.path = QStringLiteral("/contacts"), .name = QStringLiteral("contacts")}},
        .keepAlive = &keepsModulePage,
    });
    router->addRoute(
        {.path = QStringLiteral("/organisation"),
         .name = QStringLiteral("organisation"),
         .builder = [r](const kit::RouteMatch &) -> QWidget * { return buildOrganisationPage(r); }});
    router->addRoute({.path = QStringLiteral("/files"),
                      .name = QStringLiteral("files"),
                      .builder = [r](const kit::RouteMatch &) -> QWidget * {
                          return new FilesModulePage(r, r->pageHost());
                      }});
    router->addRoute({.path = QStringLiteral("/rules"),
                      .name = QStringLiteral("rules"),
                      .builder = [r](const kit::RouteMatch &m) -> QWidget * {
                          return buildRulesPage(r, m.queryParam(QStringLiteral("from")));
                      }});
    router->setUnknownRouteBuilder([](const kit::RouteMatch &m) -> QWidget * {
        auto *page = new QWidget();
        page->setObjectName(QStringLiteral("unknownRoutePage"));
        auto *label = new QLabel(kit::withoutBidiControls(unknownRouteText(m.location)), page);
        label->setObjectName(QStringLiteral("unknownRouteText"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(label);
        return page;
    });
    router->setRedirect([r](const kit::RouteMatch &match) { return AppRouter::redirect(match, r); });
    return router;
}
