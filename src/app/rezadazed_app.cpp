#include "app/rezadazed_app.h"

#include "app/policy_denial_banner.h"
#include "app/router/app_router.h"
#include "app/shell/folder_list_preload.h"
#include "app/theme/mail_theme.h"
#include "app/theme/theme_cross_fade.h"
#include "core/auth/auth_events.h"
#include "core/desktop/desktop_window_chrome.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/storage/mail_cache_store.h"
#include "core/storage/mail_desired_state_store.h"
#include "core/storage/mail_outbox_store.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/held_write_failures.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/shared_palette_style.h"
#include "core/widgets/window_page.h"
#include "features/auth/application/session_cubit.h"
#include "features/auth/data/session_repository.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/line_edit_start.h"
#include "kit/preferences/preferences.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/safe_html/untrusted_text_filter.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QChildEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRezadazedApp, "RezadazedApp")

namespace {

QCoro::Task<> stopRealtime()
{
    if (auto realtime = kit::diOrNull<MailRealtimeService>())
        co_await realtime->stop();
}

// Given only when the message cache is registered at the time the holder is made.
SessionCubit::Hook purgeHook()
{
    if (!kit::ServiceRegistry::instance().isRegistered<MailCacheStore>())
        return {};
    return []() -> QCoro::Task<> {
        co_await kit::di<MailCacheStore>()->clearAll();
        if (auto outbox = kit::diOrNull<MailOutboxStore>())
            co_await outbox->clearAll();
        if (auto desired = kit::diOrNull<MailDesiredStateStore>())
            co_await desired->clearAll();
    };
}

QString orSystem(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("system"));
}

// The theme the server last said it holds for the user, in the local preferences when the
// process has them: the first frames, drawn before the settings come back from the server,
// already wear it instead of flashing the system's look. A choice the server has not stored
// is not remembered: the next start would show a theme the settings do not hold.
const QString kLastThemeModeKey = QStringLiteral("last_theme_mode");

// Said where the person is: in the open dialog that has notices of its own (the settings),
// else in the window. Not by the focus: a change of language rebuilds the panel that had it.
void sayUnsavedSetting(QWidget *window)
{
    NoticeHost *host = nullptr;
    const QList<kit::AppDialogRoute *> dialogs = window->findChildren<kit::AppDialogRoute *>();
    for (auto it = dialogs.crbegin(); it != dialogs.crend() && !host; ++it)
        if ((*it)->isVisible())
            host = (*it)->findChild<NoticeHost *>();
    if (!host)
        host = NoticeHost::ofWindow(window);
    Notice notice;
    notice.text = viewTexts(window).settingsSaveFailed();
    host->showNotice(std::move(notice));
}

} // namespace

RezadazedApp::RezadazedApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rezadazedApp"));
    // Server names reach labels and tooltips everywhere: the rules for them hold program-wide.
    kit::UntrustedTextFilter::install();
    kit::LineEditStart::install();
    // A write a dialog held and nobody answered for is said all the same.
    HeldWriteFailures::install();
    // Pages built anew must not each add their own copies of the style's cached pictures.
    SharedPaletteStyle::install();
    l10n_ = new L10n(this);
    router_ = AppRouter::config();

    // A child of the root view: the pages below find it there.
    session_ = std::make_unique<SessionCubit>(kit::di<SessionRepository>(), &stopRealtime, purgeHook(), this);
    userSettings_ = kit::di<UserSettingsCubit>();
    // The user's settings are asked for only once there is a session, and again each time
    // one begins, so the user who signs in gets their own theme and language at once.
    connect(session_.get(), &SessionCubit::sessionBegan, this,
            [settings = userSettings_] { kit::startDetached(settings->load(), lcRezadazedApp()); });
    if (auto events = kit::diOrNull<AuthEvents>()) {
        connect(events.get(), &AuthEvents::policyDenied, session_.get(), &SessionCubit::renewalPolicyDenied);
        // The word that the session expired explains the sign-in page it brought; a late caller
        // of the ended session telling it again must not reach the next person's sign-in page.
        connect(session_.get(), &SessionCubit::sessionBegan, this, [weak = std::weak_ptr<AuthEvents>(events)] {
            if (auto alive = weak.lock())
                alive->takeExpiredFlag();
        });
    }
    // The folder list is asked for as the session begins, beside the welcome check: the mail
    // window then finds it, and asks for its first page, before its widgets are built.
    connect(session_.get(), &SessionCubit::sessionBegan, this, &preloadFolderList);
    // Started before anything else can call the service: those calls wait for its outcome.
    kit::startDetached(session_->checkSession(), lcRezadazedApp());

    connect(router_.get(), &kit::Router::currentPageChanged, this, &RezadazedApp::followPage);
    if (parent)
        parent->window()->installEventFilter(this);
    view_ = new kit::RouterView(router_.get());
    banner_ = new PolicyDenialBanner(session_.get(), view_);
    chrome_ = new DesktopWindowChrome(banner_, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome_);

    // The remembered theme holds until the server's settings are known, through a failed read
    // and changes of other settings made meanwhile.
    if (auto preferences = kit::diOrNull<kit::Preferences>(); preferences && !userSettings_->stored())
        if (const std::optional<QString> remembered = preferences->text(kLastThemeModeKey))
            userSettings_->assumeUntilKnown({{QStringLiteral("themeMode"), *remembered}});
    themeMode_ = userSettings_->state().themeMode();
    displayLanguage_ = userSettings_->state().displayLanguage();
    applyAppearance();
    l10n_->makeProgramCatalogue();
    connect(userSettings_.get(), &kit::CubitBase::changed, this, &RezadazedApp::followSettings);
    connect(userSettings_.get(), &UserSettingsCubit::saveFailed, this,
            [this] { sayUnsavedSetting(window()); });

    router_->go(QStringLiteral("/"));
}

RezadazedApp::~RezadazedApp()
{
    disconnect(userSettings_.get(), nullptr, this, nullptr);
    if (session_)
        session_->close();
}

void RezadazedApp::followPage(QWidget *page)
{
    sessionPages_.removeAll(nullptr);
    if (router_->currentMatch().name != QLatin1String("login")) {
        if (sessionEnded_)
            sessionPages_.clear();
        sessionEnded_ = false;
        if (page && !sessionPages_.contains(page))
            sessionPages_ << page;
        return;
    }
    if (sessionEnded_ || sessionPages_.isEmpty())
        return;
    sessionEnded_ = true;
    // Nothing of the person who was signed in stays over the sign-in page: not an editor with
    // their data, not a question about it, not a page over the whole window (a message being
    // read, a report being typed). Whoever could be asked was asked before a sign-out.
    kit::AppDialogRoute::closeAll(window());
    WindowPage::closeAll(window());
    // Nor any of its notices, whether on screen or still to come from a task that outlived them.
    NoticeHost::retireAllIn(window());
}

bool RezadazedApp::sessionPagesLinger() const
{
    return sessionEnded_
           && std::any_of(sessionPages_.cbegin(), sessionPages_.cend(),
                          [](const QPointer<QWidget> &page) { return !page.isNull(); });
}

bool RezadazedApp::eventFilter(QObject *watched, QEvent *event)
{
    // Told while the child is still being made, before it is a dialog: looked at once it has
    // opened, and then whoever awaits it hears it was dismissed.
    if (event->type() == QEvent::ChildAdded && sessionPagesLinger()) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        QTimer::singleShot(0, child, [child] {
            if (auto *route = qobject_cast<kit::AppDialogRoute *>(child))
                route->close();
            else if (auto *page = qobject_cast<WindowPage *>(child))
                page->exit();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void RezadazedApp::followSettings()
{
    const auto &settings = userSettings_->state();
    const QString theme = orSystem(settings.value(QStringLiteral("themeMode")));
    const QString language = orSystem(settings.value(QStringLiteral("displayLanguage")));
    if (const auto stored = userSettings_->stored())
        if (auto preferences = kit::diOrNull<kit::Preferences>()) {
            const QString held = orSystem(stored->value(QStringLiteral("themeMode")));
            if (preferences->text(kLastThemeModeKey) != held)
                preferences->setText(kLastThemeModeKey, held);
        }
    if (theme == themeMode_ && language == displayLanguage_)
        return;
    const bool themeChanged = theme != themeMode_;
    themeMode_ = theme;
    displayLanguage_ = language;
    applyAppearance();
    if (themeChanged)
        AppRouter::releasePagesOfAnOldTheme(*router_);
    ++appearanceChanges_;
    Q_EMIT appearanceChanged();
}

void RezadazedApp::applyAppearance()
{
    const QString mode = themeMode_;
    if (&MailTheme::forSetting(mode) == &MailTheme::current())
        MailTheme::applySetting(mode); // the look stays: nothing to fade
    else
        ThemeCrossFade::run(window(), [mode] { MailTheme::applySetting(mode); });
    l10n_->setDisplayLanguage(displayLanguage_);
    window()->setWindowTitle(l10n_->current().appTitle());
}
