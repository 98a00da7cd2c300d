/*
 * Builds the row of View controls and keeps them in step with the settings and the open message.
 * Setting buttons share one path: a click reads the current settings, a step function picks the
 * next value, and the settings holder writes it in a detached coroutine. The holder's change
 * signal then leads to followSettings, which updates the two icons that depend on a value. Ribbon,
 * sidebar and navigation buttons go through the ribbon and its hooks, while the immersive button
 * is rewired each time the ribbon's context changes.
 */
#include "app/shell/ribbon/view_tab.h"

#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/shell/ribbon/view_steps.h"
#include "core/error/app_error_text.h"
#include "core/widgets/notice_host.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/immersive/immersive_reader_page.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcViewTab, "MailRibbon")

namespace ribbon {

namespace {

using Step = viewSteps::Change (*)(const UserSettings *);

// Loads the message, then opens the reader or shows a notice with the failure. The parameters are
// taken by value so that the coroutine keeps its own copies while suspended, after the click that
// started it has returned.
QCoro::Task<> openImmersiveReader(QPointer<QWidget> context, std::shared_ptr<MessageRepository> messages,
                                  QString accountId, QString messageId)
{
    std::optional<MessageDetail> message;
    // Kept as a value so that the outcome is handled after the try block; when message is empty
    // the catch has set this, which makes the dereference below valid.
    std::optional<AppError> failure;
    try {
        message = co_await messages->getMessage(accountId, messageId);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    // The widget may have been destroyed during the load; the QPointer is then null and the result
    // is dropped.
    if (!context)
        co_return;
    if (message) {
        ImmersiveReaderPage::open(context, *message);
    } else if (NoticeHost *host = NoticeHost::ofWindow(context)) {
        const AppL10n t = textsFor(context);
        Notice notice;
        notice.text = appFailureText(t.ribbonImmersiveOpenFailed(), *failure, t);
        host->showNotice(notice);
    }
}

} // namespace

ViewTab::ViewTab(MailRibbon *ribbon, std::shared_ptr<UserSettingsCubit> settings, QWidget *parent)
    : QWidget(parent ? parent : ribbon), ribbon_(ribbon), settings_(std::move(settings))
{
    setObjectName(QStringLiteral("ribbonViewTab"));
    const AppL10n t = textsFor(ribbon);
    // The button actions hold the settings weakly, so a button does not keep the holder alive.
    std::weak_ptr<UserSettingsCubit> weak = settings_;
    // A setting step writes the next value through the settings holder; without one it is disabled.
    auto setting = [&](const QString &icon, const QString &label, const QString &key, Step step) {
        auto *b = tallAction(icon, label, key, {}, t.ribbonSettingsUnavailable());
        if (settings_) {
            b->setAction([weak, step] {
                if (auto s = weak.lock()) {
                    // Read at the click, not when the button was built, so each step starts from
                    // the value then in force: zoom goes from "normal" to "large", and from
                    // "large" to "xlarge" on a later click.
                    const UserSettings current = s->state();
                    const viewSteps::Change change = step(&current);
                    kit::startDetached(s->setValue(change.first, change.second), lcViewTab());
                }
            });
        }
        settingActions_ << b;
        return b;
    };
    const RibbonHooks &hooks = ribbon->actions().hooks();
    // Actions reach the ribbon through this guarded pointer and look up their hook again at the
    // click, since either may be gone by then.
    QPointer<MailRibbon> self(ribbon);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(0);
    row->addWidget(
        new RibbonGroup(t.settingsTitle(), {tallAction(
                                               QStringLiteral("tune"), t.ribbonViewSettings(),
                                               QStringLiteral("viewSettingsButton"),
                                               [self] {
                                                   if (self && self->actions().hooks().openSettings)
                                                       self->actions().hooks().openSettings(std::nullopt);
                                               },
                                               t.ribbonSettingsUnavailable())}));
    // Built ahead of its group because followSettings needs the pointer later to change the icon;
    // density_ is handled the same way.
    bodyLight_ = setting(QStringLiteral("light_mode"), t.ribbonBodyLight(),
                         QStringLiteral("viewBodyLightButton"), &viewSteps::bodyLight);
    row->addWidget(
        new RibbonGroup(t.ribbonMessagesGroup(),
                        {tallAction(QStringLiteral("forum"), t.ribbonConversations(),
                                    QStringLiteral("viewConversationsButton"), {}, t.ribbonConversationsWhy()),
                         setting(QStringLiteral("subject"), t.ribbonPreview(),
                                 QStringLiteral("viewPreviewButton"), &viewSteps::previewLines),
                         setting(QStringLiteral("zoom_in"), t.ribbonZoom(), QStringLiteral("viewZoomButton"),
                                 &viewSteps::zoom),
                         tallAction(QStringLiteral("sync"), t.ribbonSync(), QStringLiteral("viewSyncButton"),
                                    {}, t.ribbonSyncUnavailable()),
                         bodyLight_,
                         setting(QStringLiteral("person"), t.ribbonSenderFirst(),
                                 QStringLiteral("viewSenderFirstButton"), &viewSteps::senderFirst)}));
    density_ = setting(QStringLiteral("density_medium"), t.ribbonDensity(),
                       QStringLiteral("viewDensityButton"), &viewSteps::density);
    row->addWidget(
        new RibbonGroup(t.ribbonLayoutGroup(),
                        {tallAction(
                             QStringLiteral("view_day"), t.ribbonRibbon(), QStringLiteral("viewRibbonButton"),
                             [self] {
                                 if (self)
                                     self->setCollapsed(!self->isCollapsed());
                             },
                             t.ribbonRibbonUnavailable()),
                         tallAction(QStringLiteral("view_sidebar"), t.ribbonFoldersPane(),
                                    QStringLiteral("viewSidebarToggle"),
                                    hooks.toggleSidebar ? std::function<void()>([self] {
                                        // Tested a second time because the outer check only tells
                                        // whether the hook was set when the tab was built.
                                        if (self && self->actions().hooks().toggleSidebar)
                                            self->actions().hooks().toggleSidebar();
                                    })
                                                        : std::function<void()>(),
                                    t.ribbonSidebarUnavailable()),
                         setting(QStringLiteral("vertical_split"), t.ribbonReadingPane(),
                                 QStringLiteral("viewReadingPaneButton"), &viewSteps::readingPane),
                         tallAction(
                             QStringLiteral("today"), t.ribbonMyDay(), QStringLiteral("viewMyDayButton"),
                             [self] {
                                 if (self && self->actions().hooks().navigate)
                                     self->actions().hooks().navigate(QStringLiteral("/calendar?vue=jour"));
                             },
                             t.ribbonCalendarUnavailable()),
                         density_}));
    // Enabled while a message is open.
    immersive_ = tallAction(QStringLiteral("chrome_reader_mode"), t.ribbonImmersive(),
                            QStringLiteral("viewImmersiveButton"), {}, t.ribbonOpenMessage());
    row->addWidget(new RibbonGroup(t.ribbonImmersiveGroup(), {immersive_}));
    row->addSpacing(8);
    row->addStretch(1);

    if (settings_)
        connect(settings_.get(), &kit::CubitBase::changed, this, &ViewTab::followSettings);
    connect(ribbon, &MailRibbon::contextChanged, this, [this] {
        const RibbonContext &c = ribbon_->context();
        const auto messages = kit::diOrNull<MessageRepository>();
        if (c.openMessageId && c.accountId && messages) {
            // The action keeps copies of the ids and a share of the repository, so a click opens
            // the message of this context; the next context change replaces the action.
            QPointer<QWidget> self(this);
            immersive_->setAction([self, messages, account = *c.accountId, id = *c.openMessageId] {
                kit::startDetached(openImmersiveReader(self, messages, account, id), lcViewTab());
            });
            immersive_->setDisabledReason(std::nullopt);
            return;
        }
        // The old action must go, as it still carries the ids of the earlier message. With message
        // and account present the missing piece is the repository, hence the general reason;
        // otherwise the person is told to open a message.
        immersive_->setAction({});
        immersive_->setDisabledReason(c.openMessageId && c.accountId ? textsFor(this).ribbonUnavailable()
                                                                     : textsFor(this).ribbonOpenMessage());
    });
    // The signal reports later changes only, so the icons are set once here for the present state.
    followSettings();
}

// Both button pointers must be set before this runs, so the constructor connects and calls it
// last. Without settings the icons fall back to dark_mode and density_medium.
void ViewTab::followSettings()
{
    const bool light = settings_ && settings_->state().messageBodyLight();
    bodyLight_->setIcon(light ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"));
    const bool compact = settings_ && settings_->state().density() == QLatin1String("compact");
    density_->setIcon(compact ? QStringLiteral("density_small") : QStringLiteral("density_medium"));
}

} // namespace ribbon
