#include "app/shell/mail_shell.h"

#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/search_location.h"
#include "app/shell/shell_texts.h"
#include "app/shell/startup_probe.h"
#include "app/shell/title_bar.h"
#include "features/apps/data/talk_share_repository.h"

#include "app/shell/compose_tabs_bar.h"
#include "app/shell/folder_list_preload.h"
#include "app/shell/mail_body.h"
#include "app/shell/mail_focus_regions.h"
#include "app/shell/mail_realtime_bridge.h"
#include "app/shell/message_list_provider.h"
#include "app/shell/module_rail.h"
#include "app/shell/service_recovery.h"
#include "app/shell/shell_dialogs.h"
#include "app/shell/shell_folder_list.h"
#include "app/theme/mail_theme.h"
#include "core/desktop/app_update/update_checker.h"
#include "core/desktop/desktop_window_chrome.h"
#include "core/desktop/shell_chrome.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/realtime/recent_own_sends.h"
#include "core/storage/mail_cache_store.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/account/application/folder_actions.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/folder_actions_menu.h"
#include "features/account/presentation/folder_sidebar.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/apps/presentation/app_pane.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/mail_desired_state_service.h"
#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/compose/compose_launch.h"
#include "features/messages/presentation/compose/compose_panel_stack.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWindow>

Q_LOGGING_CATEGORY(lcMailShell, "MailShell")

MailShell::MailShell(MailShellInputs inputs, kit::Router *router, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), router_(router), regions_(new MailFocusRegions(this))
{
    startupStep("mail-shell-begin");
    setObjectName(QStringLiteral("mailShell"));
    openSettings = [](QWidget *context) { showSettingsDialog(context); };
    openSettingsAt = [](QWidget *context, std::optional<QString> subEntry) {
        showSettingsDialog(context, std::move(subEntry));
    };
    openAddAccount = &openAddAccountDialog;
    messages_ = kit::diOrNull<MessageRepository>();
    refreshBus_ = kit::diOrNull<MailRefreshBus>();
    compose_ = kit::diOrNull<ComposeSessionController>();
    std::shared_ptr<FolderListCubit> preloaded = takePreloadedFolderList();
    folders_ = new ShellFolderList(preloaded ? preloaded : kit::diOrNull<FolderListCubit>(), this);
    if (!preloaded)
        folders_->load();
    appPane_ = new AppPaneController(kit::diOrNull<AccountRepository>(), this);
    listProvider_ = new MessageListProvider(this, listDependencies());
    recovery_ = new ServiceRecovery(folders_, refreshBus_, this);
    connect(listProvider_, &MessageListProvider::currentChanged, recovery_, &ServiceRecovery::setListHolder);
    connect(listProvider_, &MessageListProvider::currentChanged, this, &MailShell::followListHolder);
    // With the folders known already (loaded as the session began), the open folder's first
    // page is asked for now, while the widgets below are built, not after the first frame.
    listProvider_->update(inputs_.folder, folders_->resolve(inputs_.folder));

    MailRealtimeBridge::FolderList hooks;
    QPointer<ShellFolderList> folders(folders_);
    hooks.loadedAccountId = [folders] { return folders ? folders->loadedAccountId() : std::nullopt; };
    hooks.load = [folders] {
        if (folders)
            folders->load();
    };
    hooks.refreshFolders = [folders] {
        if (folders)
            folders->refreshFolders();
    };
    // Every part is made inside the widget that keeps it: a styled part moved to another parent
    // is styled all over again, which made up a good share of the window's first appearance.
    bridge_ = new MailRealtimeBridge(nullptr, refreshBus_, std::move(hooks), nullptr, this);
    bridge_->setChild(buildPage(bridge_));
    // The title bar stays at the window's top edge, under the window buttons drawn over it;
    // the reconnecting banner shows below it.
    bridge_->setHeader(buildTitleBar(bridge_));
    if (auto ownSends = kit::diOrNull<RecentOwnSends>()) {
        bridge_->isOwnRecentSend = [ownSends, folders](const MailRealtimeEvent &event) {
            return ownSends->matches(event, [folders](const QString &accountId) -> std::optional<QString> {
                return folders ? folders->addressOfAccount(accountId) : std::nullopt;
            });
        };
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bridge_);

    connect(folders_, &ShellFolderList::changed, this, &MailShell::foldersChanged);
    if (auto outbox = kit::diOrNull<MailOutboxService>())
        connect(outbox.get(), &kit::ChangeNotifier::notified, this,
                [this] { kit::startDetached(updateOutboxEntry(), lcMailShell()); });
    connect(appPane_, &kit::ChangeNotifier::notified, this, &MailShell::updateAppPane);
    if (auto settings = kit::diOrNull<UserSettingsCubit>())
        connect(settings.get(), &kit::CubitBase::changed, this, &MailShell::updateBody);
    if (compose_)
        connect(compose_.get(), &kit::ChangeNotifier::notified, this, &MailShell::updateComposeBar);
    if (folders_->loadedAccountId())
        foldersChanged(); // loaded before the shell was built: nothing will announce it
    else
        updateBody();
    updateComposeBar();
    holdFirstFrameForApps();
    startupStep("mail-shell-built");
}

namespace {
// How long the window's first frame waits for the apps catalogue at most.
constexpr int kFirstFrameHoldMs = 300;
} // namespace

void MailShell::holdFirstFrameForApps()
{
    // The ribbon shows its apps group only once the catalogue says there are apps: drawn before
    // the answer, the window would push the groups after it aside a moment after it first shows.
    // Until then the view keeps what it showed before (the empty window); the answer usually
    // comes with the first page of the list.
    if (appPane_->catalogAnswered())
        return;
    holdingFirstFrame_ = true;
    setUpdatesEnabled(false);
    connect(appPane_, &kit::ChangeNotifier::notified, this, [this] {
        if (appPane_->catalogAnswered())
            releaseFirstFrame();
    });
    QTimer::singleShot(kFirstFrameHoldMs, this, &MailShell::releaseFirstFrame);
}

void MailShell::releaseFirstFrame()
{
    if (!holdingFirstFrame_)
        return;
    holdingFirstFrame_ = false;
    setUpdatesEnabled(true);
}

void MailShell::foldersChanged()
{
    rail_->setUnreadCount(folders_->inboxUnreadCount());
    // Once per account: the controller ignores an account it already asked for.
    if (const std::optional<QString> account = folders_->loadedAccountId())
        kit::startDetached(appPane_->loadCatalog(*account), lcMailShell());
    updateBody();
    kit::startDetached(updateOutboxEntry(), lcMailShell());
}

MailShell::~MailShell()
{
    if (chromeMounted_) {
        // Withdrawn after the frame that follows the shell's removal.
        QTimer::singleShot(0, qApp, [] { unmountShellChrome(); });
    }
}

QWidget *MailShell::buildPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("mailShellPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new ModuleRail(ModuleRailTarget::mail, 0, ModuleRail::defaultActions(router_, this), page);
    row->addWidget(rail_);
    auto *line = new QFrame(page);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    row->addWidget(line);

    auto *cycler = new MailFocusRegionCycler(regions_, page);
    cycler_ = cycler;
    // A click on the rail may leave the focus on one of its buttons: the keys go on from there.
    cycler->alsoCover(rail_);
    auto *content = new QWidget(cycler);
    QPointer<MailShell> self(this);
    // The ribbon over the body panes; it finds the open folder's list holder by itself.
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto ribbonHooks = ribbon::MailRibbon::defaultHooks(
        this,
        [self](const QString &location) {
            if (self)
                self->navigate(location);
        },
        [self]() { return self && self->router_ ? self->router_->currentLocation() : QString(); });
    ribbonHooks.openSettings = [self](std::optional<QString> subEntry) {
        if (self && self->openSettingsAt)
            self->openSettingsAt(self, std::move(subEntry));
    };
    ribbonHooks.toggleSidebar = [self] {
        if (self)
            self->toggleFoldersPane();
    };
    ribbonHooks.openCompose = [self](QString accountId) {
        if (self)
            launchCompose(self, std::move(accountId));
    };
    ribbon::MailRibbon::Sources ribbonSources = ribbon::MailRibbon::registered(folders_->cubit());
    ribbonSources.appPane = appPane_;
    // A region of F6 of its own; a click on its bare background leaves the focus to the
    // cycler around it, as before.
    auto *ribbonRegion = new MailFocusRegion(regions_, MailFocusRegions::ribbon, content);
    ribbonRegion->setFocusPolicy(Qt::NoFocus);
    ribbon_ = new ribbon::MailRibbon(ribbonSources, ribbonHooks, ribbonRegion);
    ribbonRegion->setPane(ribbon_);
    ribbon_->setMessageId(inputs_.messageId);
    // A new folder's holder replaces the old one beside the ribbon, not under it: say so, or the
    // ribbon goes on acting on the old folder until something else makes it look again.
    connect(listProvider_, &MessageListProvider::currentChanged, ribbon_, &ribbon::MailRibbon::refreshContext);
    // Made after the ribbon, so that it also goes after it: the compose windows it holds tell
    // the ribbon as they close, which must not then rebuild its tabs inside a dying window.
    body_ = new MailBody(regions_, MailBody::defaultPanes(messages_), content);
    // Beside the rail and its line, over the whole width of the view the shell is made in.
    if (parentWidget())
        body_->setExpectedWidth(parentWidget()->width() - ModuleRail::kWidth - 1);
    QPointer<MessageListProvider> provider(listProvider_);
    body_->moveOne = [provider](QString messageId, QString folderId) -> QCoro::Task<MessageMove> {
        if (!provider)
            return []() -> QCoro::Task<MessageMove> { co_return MessageMove{}; }();
        return provider->moveOne(std::move(messageId), std::move(folderId));
    };
    body_->navigate = [self](const QString &location) {
        if (self)
            self->navigate(location);
    };
    QPointer<MailBody> body(body_);
    sidebar_ = new FolderSidebar(
        folders_->cubit(), inputs_.folder,
        [body](QString messageId, Folder folder) -> QCoro::Task<FolderChange> {
            if (!body)
                co_return FolderChange{};
            const MessageMove moved = co_await body->dropMessage(std::move(messageId), folder.id);
            co_return FolderChange{moved.ok, moved.error};
        },
        body_->folderSidebarParent());
    sidebar_->navigate = body_->navigate;
    connectFolderActions();
    body_->setFolderSidebar(sidebar_);
    contentColumn->addWidget(ribbonRegion);
    contentColumn->addWidget(body_, 1);
    // The compose tabs' windows take the reading side's place while one of them is shown: from
    // 1200 px the list stays beside them.
    auto *composePanels = new ComposePanelStack(compose_);
    body_->setComposePanels(composePanels);
    connect(composePanels, &ComposePanelStack::composingChanged, body_, &MailBody::setComposing);
    body_->setComposing(composePanels->isComposing());
    cycler->setContent(content);
    row->addWidget(cycler, 1);
    column->addLayout(row, 1);
    return page;
}

QWidget *MailShell::buildTitleBar(QWidget *parent)
{
    QPointer<MailShell> self(this);
    auto go = [self](const QString &location) {
        if (self)
            self->navigate(location);
    };
    auto push = [self](const QString &location) {
        if (self && self->router_)
            self->router_->push(location);
    };
    auto hooks = MailTitleBar::defaultHooks(this, go, push);
    // Signing out replaces the shell: the router is held by value, not through the shell.
    QPointer<kit::Router> router = router_;
    hooks.go = [self, router](const QString &location) {
        if (self)
            self->navigate(location);
        else if (router)
            router->go(location);
    };
    hooks.logout = MailTitleBar::defaultHooks(
                       this,
                       [router](const QString &location) {
                           if (router)
                               router->go(location);
                       },
                       push)
                       .logout;
    hooks.openSettings = [self] {
        if (self && self->openSettings)
            self->openSettings(self);
    };
    hooks.openCompose = [self](QString accountId) {
        if (self)
            launchCompose(self, std::move(accountId));
    };
    // The title bar is a region of F6 too, above the cycler's content: the keys are bound over
    // it as well. A click on its bare strip (moving the window) takes the focus nowhere.
    auto *region = new MailFocusRegion(regions_, MailFocusRegions::titleBar, parent);
    region->setFocusPolicy(Qt::NoFocus);
    if (cycler_)
        cycler_->alsoCover(region);
    titleBar_ = new MailTitleBar(messages_, folders_->cubit(), hooks, region);
    region->setPane(titleBar_);
    titleBar_->setInputs({inputs_.folder, effectiveQuery(inputs_), effectiveScope(inputs_)});
    connect(this, &MailShell::inputsChanged, titleBar_, [this] {
        titleBar_->setInputs({inputs_.folder, effectiveQuery(inputs_), effectiveScope(inputs_)});
        ribbon_->setMessageId(inputs_.messageId);
    });
    return region;
}

std::optional<QString> MailShell::effectiveQuery(const MailShellInputs &inputs)
{
    if (!inputs.searchText)
        return std::nullopt;
    const QString trimmed = inputs.searchText->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> MailShell::effectiveScope(const MailShellInputs &inputs)
{
    if (!effectiveQuery(inputs) || !inputs.searchScope)
        return std::nullopt;
    const QString trimmed = inputs.searchScope->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

MessageListProvider::Dependencies MailShell::listDependencies()
{
    MessageListProvider::Dependencies deps;
    deps.repository = messages_;
    deps.cacheStore = kit::diOrNull<MailCacheStore>();
    deps.desiredStates = kit::diOrNull<MailDesiredStateService>();
    deps.refreshBus = refreshBus_;
    deps.focusedInbox = [] {
        auto settings = kit::diOrNull<UserSettingsCubit>();
        return settings && settings->state().focusedInbox();
    };
    QPointer<ShellFolderList> folders(folders_);
    deps.adjustUnread = [folders](const QString &folderId, int delta) {
        if (folders)
            folders->adjustUnread(folderId, delta);
    };
    return deps;
}

QString MailShell::readingPanePosition() const
{
    if (auto settings = kit::diOrNull<UserSettingsCubit>())
        return settings->state().readingPanePosition();
    return QStringLiteral("right");
}

void MailShell::updateBody()
{
    MailBodyInputs in;
    in.folderToken = inputs_.folder;
    in.messageId = inputs_.messageId;
    in.query = effectiveQuery(inputs_);
    in.scope = effectiveScope(inputs_);
    in.foldersPane = foldersPane_;
    in.readingPanePosition = readingPanePosition();
    in.folder = folders_->resolve(inputs_.folder);
    // A message is of the account it was opened in. Another account chosen while it is open
    // (the switcher) does not hold it: the reading side goes back to the folder, an active
    // search kept, and the chosen account is never asked for it (it would say the message
    // cannot be found, with a retry that cannot help).
    if (!inputs_.messageId) {
        openedIn_.reset();
    } else if (in.folder && (!openedIn_ || openedIn_->messageId != *inputs_.messageId)) {
        openedIn_ = OpenedMessage{*inputs_.messageId, in.folder->accountId};
    } else if (in.folder && openedIn_ && openedIn_->accountId != in.folder->accountId) {
        in.messageId.reset();
        navigate(search::mailLocation(inputs_.folder, in.query, in.scope));
    }
    if (sidebar_)
        sidebar_->setFolderToken(inputs_.folder);
    // The holder first: the list view built for the new folder looks it up once parented.
    listProvider_->update(inputs_.folder, in.folder);
    body_->setInputs(in);
}

void MailShell::updateComposeBar()
{
    const bool show = compose_ && compose_->hasSessions();
    if (!show) {
        delete composeBar_;
        composeBar_ = nullptr;
        return;
    }
    if (!composeBar_) {
        QPointer<MailShell> self(this);
        composeBar_ = new ComposeTabsBar(
            compose_,
            [self](const QString &location) {
                if (self)
                    self->navigate(location);
            },
            this);
        static_cast<QVBoxLayout *>(layout())->addWidget(composeBar_);
    } else {
        composeBar_->rebuild();
    }
}

void MailShell::toggleFoldersPane()
{
    foldersPane_ = !foldersPane_;
    updateBody();
}

void MailShell::setInputs(const MailShellInputs &inputs)
{
    if (inputs == inputs_)
        return;
    const MailShellInputs previous = inputs_;
    inputs_ = inputs;
    if (inputs_.messageId != previous.messageId)
        appPane_->onMessageChanged();
    // The holder of the route's folder first: a message of another folder is in its list.
    updateBody();
    updateAppPaneMessage();
    if (inputs_.openSettings && !previous.openSettings)
        QTimer::singleShot(0, this, [this] { consumeRequest(QStringLiteral("parametres"), openSettings); });
    if (inputs_.openAddAccount && !previous.openAddAccount)
        QTimer::singleShot(0, this,
                           [this] { consumeRequest(QStringLiteral("ajouterCompte"), openAddAccount); });
    Q_EMIT inputsChanged();
}

void MailShell::updateAppPane()
{
    const std::optional<MailApp> &app = appPane_->openedApp();
    auto *shown = qobject_cast<AppPane *>(appPaneView_.data());
    // Pinning is the pane's own business; only another app (or none) replaces it.
    if (app && shown && shown->app() == *app)
        return;
    appPaneView_ = app ? new AppPane(appPane_, *app, openSummary(), kit::diOrNull<TalkShareRepository>(),
                                     body_)
                       : nullptr;
    body_->setAppPane(appPaneView_);
    if (shown)
        shown->deleteLater();
}

void MailShell::followListHolder(MessageListCubit *holder)
{
    disconnect(listStates_);
    if (holder)
        listStates_ = connect(holder, &kit::CubitBase::changed, this, &MailShell::updateAppPaneMessage);
    updateAppPaneMessage();
}

void MailShell::updateAppPaneMessage()
{
    if (auto *pane = qobject_cast<AppPane *>(appPaneView_.data()))
        pane->setMessage(openSummary());
}

std::optional<MessageSummary> MailShell::openSummary() const
{
    const MessageListCubit *list = listProvider_ ? listProvider_->current() : nullptr;
    const MessageListLoaded *loaded = list ? std::get_if<MessageListLoaded>(&list->state()) : nullptr;
    if (!loaded || !inputs_.messageId)
        return std::nullopt;
    for (const MessageSummary &m : loaded->pinned)
        if (m.id == *inputs_.messageId)
            return m;
    for (const MessageSummary &m : loaded->messages)
        if (m.id == *inputs_.messageId)
            return m;
    return std::nullopt;
}

void MailShell::navigate(const QString &location)
{
    // Kept hidden while another module shows, the window leaves the navigation to that module:
    // a late answer (a message gone, a send done) must not pull the user back to mail.
    if (router_ && (router_->currentPage() == this || router_->currentPage() == nullptr))
        router_->go(location);
}

void MailShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back from another module: the title bar owns the window's top edge again.
    if (!event->spontaneous() && startupRan_ && !chromeMounted_) {
        mountShellChrome();
        chromeMounted_ = true;
    }
}

void MailShell::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden behind another module (not a minimised window): the page shown now decides.
    if (!event->spontaneous() && chromeMounted_) {
        chromeMounted_ = false;
        QTimer::singleShot(0, qApp, [] { unmountShellChrome(); });
    }
}

void MailShell::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!firstPaint_)
        return;
    firstPaint_ = false;
    startupStep("mail-shell-first-paint");
    // After the first frame: the window shows before anything else is asked of the server.
    QTimer::singleShot(0, this, &MailShell::runStartupActions);
}

void MailShell::runStartupActions()
{
    if (startupRan_)
        return;
    startupRan_ = true;
    if (inputs_.openSettings)
        consumeRequest(QStringLiteral("parametres"), openSettings);
    if (inputs_.openAddAccount)
        consumeRequest(QStringLiteral("ajouterCompte"), openAddAccount);
    mountShellChrome();
    chromeMounted_ = true;
    kit::startDetached(showUpdateNotice(), lcMailShell());
    // Not awaited: a slow update check does not hold back the replays.
    if (auto outbox = kit::diOrNull<MailOutboxService>())
        kit::startDetached(outbox->drain(), lcMailShell());
    if (auto desired = kit::diOrNull<MailDesiredStateService>())
        kit::startDetached(desired->drain(), lcMailShell());
    Q_EMIT startupActionsDone();
}

QCoro::Task<> MailShell::updateOutboxEntry()
{
    auto outbox = kit::diOrNull<MailOutboxService>();
    const std::optional<QString> account = folders_->loadedAccountId();
    const int read = ++outboxReads_;
    bool waiting = false;
    if (outbox && account) {
        QPointer<MailShell> self(this);
        const QList<OutboxMessage> queued = co_await outbox->forAccount(*account);
        if (!self)
            co_return;
        waiting = !queued.isEmpty();
    }
    if (read == outboxReads_ && sidebar_)
        sidebar_->model()->setOutboxWaiting(waiting);
}

void MailShell::consumeRequest(const QString &key, const std::function<void(QWidget *)> &open)
{
    if (!router_)
        return;
    const QString location = router_->currentLocation();
    if (location.isEmpty())
        return;
    const QUrl url(location);
    QUrlQuery query(url.query(QUrl::FullyEncoded));
    if (query.queryItemValue(key, QUrl::FullyEncoded) != QLatin1String("1"))
        return;
    query.removeAllQueryItems(key);
    const QString rest = query.query(QUrl::FullyEncoded);
    router_->go(url.path(QUrl::FullyEncoded) + (rest.isEmpty() ? QString() : QStringLiteral("?") + rest));
    if (open)
        open(this);
}

QCoro::Task<> MailShell::showUpdateNotice()
{
    auto checker = kit::diOrNull<UpdateChecker>();
    if (!checker)
        co_return;
    QPointer<MailShell> self(this);
    const std::optional<UpdateAvailable> update = co_await checker->checkThrottled();
    if (!update || !self)
        co_return;
    Notice notice;
    notice.text = textsFor(self).shellUpdateAvailable(update->manifest.version);
    if (NoticeHost *host = NoticeHost::ofWindow(self))
        host->showNotice(notice);
}

namespace {

// A free coroutine, so that nothing it uses lives in a lambda that may be gone when it resumes.
QCoro::Task<int> markedReadCount(std::weak_ptr<MessageRepository> messages, QString accountId,
                                 QString folderId)
{
    auto repository = messages.lock();
    if (!repository)
        co_return 0;
    const MarkReadResult result = co_await repository->markFolderRead(accountId, folderId);
    co_return result.marked;
}

} // namespace

// The folder pane's menus and buttons: they ask through the pane's dialogs, then act through
// FolderActions on the shell's folder list.
void MailShell::connectFolderActions()
{
    QPointer<MailShell> self(this);
    FolderActions::Services services;
    std::weak_ptr<MessageRepository> messages = messages_;
    services.markFolderRead = [messages](QString accountId, QString folderId) {
        return markedReadCount(messages, std::move(accountId), std::move(folderId));
    };
    services.refresh = refreshBus_;
    services.notice = [self](const QString &text) {
        Notice notice;
        notice.text = text;
        if (NoticeHost *host = self ? NoticeHost::ofWindow(self) : nullptr)
            host->showNotice(notice);
    };
    services.texts = [self] { return textsFor(self); };
    folderActions_ = std::make_unique<FolderActions>(folders_->cubit(), services);
    FolderActions *actions = folderActions_.get();

    FolderSidebar::Actions hooks;
    hooks.folderMenu = [self, actions](const Folder &folder, int, const QPoint &globalPos) {
        if (!self)
            return;
        FolderActionsMenu::Entries entries;
        if (folder.unreadCount >= 1)
            entries |= FolderActionsMenu::Entry::markRead;
        if (!folder.isSystem)
            entries |= FolderActionsMenu::Entry::newSubfolder | FolderActionsMenu::Entry::rename
                       | FolderActionsMenu::Entry::remove;
        QMenu *menu = FolderActionsMenu::build(self, folder, entries, actions);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    };
    hooks.newFolder = [self, actions] {
        if (self)
            kit::startDetached(FolderActionsMenu::newFolder(self, actions), lcMailShell());
    };
    hooks.createNamedFolder = [actions](const QString &name) {
        kit::startDetached(actions->createFolder(name), lcMailShell());
    };
    hooks.newGroup = [self] {
        if (self)
            kit::startDetached(FolderActionsMenu::showGroupsNote(self), lcMailShell());
    };
    hooks.addAccount = [self] {
        if (self && self->openAddAccount)
            self->openAddAccount(self);
    };
    sidebar_->setActions(std::move(hooks));
}
