/*
 * Stacks a reconnecting banner over the mail content and turns realtime events into reloads. Each
 * event restarts a single-shot timer; when it fires, refresh() notifies the refresh bus, then
 * reloads the folder list in full or just refreshes its folders. The full-reload flag is shared
 * state: events set it while the timer runs, a recovered connection sets it too, and refresh()
 * consumes it. Connection states drive the banner, and a recovery skips the timer and refreshes at
 * once. Banner colours follow the theme, fading only while it is visible.
 */
#include "app/shell/mail_realtime_bridge.h"
#include "app/shell/shell_texts.h"

#include "app/theme/mail_theme.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "kit/exception_text.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

Q_LOGGING_CATEGORY(lcRealtimeBridge, "MailRealtimeBridge")

} // namespace

MailRealtimeBridge::MailRealtimeBridge(QWidget *child, std::shared_ptr<MailRefreshBus> refreshBus,
                                       FolderList folderList, std::shared_ptr<MailRealtimeService> service,
                                       QWidget *parent)
    : QWidget(parent), child_(child), banner_(new QLabel(this)),
      bannerAnimation_(new QVariantAnimation(this)), debounce_(new QTimer(this)),
      refreshBus_(std::move(refreshBus)), folderList_(std::move(folderList)), service_(std::move(service))
{
    setObjectName(QStringLiteral("mailRealtimeBridge"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banner_->setObjectName(QStringLiteral("realtimeReconnectingBanner"));
    banner_->setTextFormat(Qt::PlainText);
    banner_->setContentsMargins(12, 4, 12, 4);
    // Without this the label would not fill its background with the Window colour that
    // paintBanner() sets.
    banner_->setAutoFillBackground(true);
    banner_->hide();
    column->addWidget(banner_);
    if (child_)
        column->addWidget(child_, 1);
    bannerAnimation_->setDuration(MailTheme::kAnimationMs);
    connect(bannerAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { paintBanner(value.value<QColor>()); });
    // No colour has been painted yet, so this first call sets the theme's colour directly, without
    // a fade.
    restyleBanner();

    debounce_->setSingleShot(true);
    debounce_->setInterval(kDebounceMs);
    connect(debounce_, &QTimer::timeout, this, &MailRealtimeBridge::refresh);

    // What this client put into the mailboxes itself (an import) comes with no event: it is
    // read again as an event's burst is, without a notice.
    if (auto bus = refreshBus_ ? refreshBus_ : kit::diOrNull<MailRefreshBus>())
        connect(bus.get(), &MailRefreshBus::mailboxesChanged, debounce_, qOverload<>(&QTimer::start));

    if (!service_)
        service_ = kit::diOrNull<MailRealtimeService>();
    // The bus connection above is already made, so mailboxesChanged still triggers a refresh when
    // there is no service.
    if (!service_)
        return;
    kit::startDetached(service_, service_->start(), lcRealtimeBridge());
    connect(service_.get(), &MailRealtimeService::events, this, &MailRealtimeBridge::onEvent);
    if (MailStompClient *client = service_->connectionState()) {
        connect(client, &MailStompClient::stateChanged, this, &MailRealtimeBridge::onConnectionState);
        // A window built while the connection is already down shows the banner at once: the
        // client does not repeat its state to new listeners.
        onConnectionState(client->state());
    }
}

void MailRealtimeBridge::setChild(QWidget *child)
{
    // Index -1 appends, which keeps the child below the banner; stretch 1 gives it the height the
    // header and banner leave.
    replacePart(child_, child, -1, 1);
}

void MailRealtimeBridge::setHeader(QWidget *header)
{
    replacePart(header_, header, 0, 0);
}

// Takes the member pointer by reference and updates it. The old widget only leaves the layout: it
// is neither hidden, deleted nor given another parent here. A null next just empties the place.
void MailRealtimeBridge::replacePart(QWidget *&part, QWidget *next, int index, int stretch)
{
    if (part == next)
        return;
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (part)
        column->removeWidget(part);
    part = next;
    if (part) {
        part->setParent(this);
        column->insertWidget(index, part, stretch);
    }
}

QWidget *MailRealtimeBridge::banner() const
{
    return banner_;
}

MailRealtimeBridge::~MailRealtimeBridge()
{
    // The service keeps running: it stops with the session.
    debounce_->stop();
    if (service_)
        disconnect(service_.get(), nullptr, this, nullptr);
}

bool MailRealtimeBridge::isRefreshPending() const
{
    return debounce_->isActive();
}

void MailRealtimeBridge::onEvent(const MailRealtimeEvent &event)
{
    // Kept hidden behind another module, the mail window follows the mailbox without speaking
    // over that module.
    if (event.isDeposited() && !(isOwnRecentSend && isOwnRecentSend(event)) && isVisible())
        showNewMailNotice(event);
    // Set here but never cleared, so one event that needs every account makes the whole burst a
    // full reload, whatever follows it.
    if (needsEveryAccount(event))
        fullReload_ = true;
    // Restarting pushes the deadline back: events at 0, 300 and 600 ms give one refresh at 1000
    // ms.
    debounce_->start();
}

// With account A loaded, an event for B returns true and one for A returns false. An event without
// an account, or a list not loaded yet, returns false; in the latter case refresh() chooses the
// full load by itself.
bool MailRealtimeBridge::needsEveryAccount(const MailRealtimeEvent &event) const
{
    if (event.isAccountConnected())
        return true;
    const std::optional<QString> account = event.accountId();
    if (!account)
        return false;
    if (!folderList_.loadedAccountId)
        return false;
    const std::optional<QString> current = folderList_.loadedAccountId();
    return current && *current != *account;
}

void MailRealtimeBridge::showNewMailNotice(const MailRealtimeEvent &event)
{
    NoticeHost *host = NoticeHost::nearest(this);
    if (!host)
        host = NoticeHost::ofWindow(this);
    if (!host)
        return;
    const QString sender = event.fromAddress() ? event.fromAddress()->oneLine() : QString();
    const QString subject = event.subject() ? event.subject()->oneLine() : QString();
    // A missing or blank sender shows as an ellipsis, while an empty subject is left out together
    // with its dash.
    QString text = textsFor(this).newMailFrom(sender.isEmpty() ? QStringLiteral("…") : sender);
    if (!subject.isEmpty())
        text += QStringLiteral(" — ") + subject;
    Notice notice;
    notice.text = text;
    notice.key = QStringLiteral("newMailSnackBar");
    host->showNotice(notice);
}

void MailRealtimeBridge::refresh()
{
    auto bus = refreshBus_ ? refreshBus_ : kit::diOrNull<MailRefreshBus>();
    if (bus)
        bus->notifyListeners();
    try {
        // Cleared before the loading calls, so a request made while they run is kept for the next
        // refresh.
        const bool full = std::exchange(fullReload_, false);
        const bool loaded = folderList_.loadedAccountId && folderList_.loadedAccountId().has_value();
        if (full || !loaded) {
            if (folderList_.load)
                folderList_.load();
        } else if (folderList_.refreshFolders) {
            folderList_.refreshFolders();
        }
    } catch (...) {
        // The lists stay as they were until the next event or the person's own refresh.
        qCWarning(lcRealtimeBridge).noquote()
            << "Actualisation apres un evenement en echec :" << kit::currentExceptionText();
    }
    // Also emitted when the reload above threw: it marks the end of the attempt, not its success.
    Q_EMIT refreshed();
}

void MailRealtimeBridge::onConnectionState(MailStompConnectionState state)
{
    if (state == MailStompConnectionState::reconnecting)
        lostSinceConnected_ = true;
    // The flag is consumed only on connected, so it survives any state in between. A first
    // connection with no loss before it reloads nothing, and a second connected in a row does not
    // reload again.
    const bool recovered = state == MailStompConnectionState::connected
                           && std::exchange(lostSinceConnected_, false);
    const bool reconnecting = state == MailStompConnectionState::reconnecting;
    // A repeated reconnecting state changes neither the banner nor its counter.
    if (reconnecting != reconnecting_) {
        reconnecting_ = reconnecting;
        ++bannerChanges_;
        if (reconnecting_) {
            // Text and colours are set while the banner is still hidden, so a new theme colour is
            // applied without a fade.
            banner_->setText(textsFor(this).realtimeReconnecting());
            restyleBanner();
        }
        banner_->setVisible(reconnecting_);
    }
    if (recovered) {
        // Nothing was announced while the connection was down: every list and every
        // account's folders reload now, without waiting for the next event.
        debounce_->stop();
        // Stopping the timer drops a pending burst, which this full reload covers.
        fullReload_ = true;
        refresh();
        Q_EMIT reconnected();
    }
}

// paintBanner() changes the label's palette, not the bridge's, so restyling from here does not
// trigger itself again.
void MailRealtimeBridge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyleBanner();
}

void MailRealtimeBridge::restyleBanner()
{
    const MailColorScheme &c = MailTheme::current().colors();
    QFont font = banner_->font();
    font.setPixelSize(12);
    banner_->setFont(font);
    // Must be set before any paintBanner() call below, which reads it; the text colour therefore
    // does not fade with the background.
    bannerText_ = c.onTertiaryContainer;
    const QColor target = c.tertiaryContainer;
    // Same target as before: repaint the current colour and let a running fade go on instead of
    // restarting it.
    if (target == bannerTarget_ && bannerColor_.isValid()) {
        paintBanner(bannerColor_);
        return;
    }
    bannerTarget_ = target;
    bannerAnimation_->stop();
    // The first colour is set at once; a theme change while it shows fades to the new one.
    if (!bannerColor_.isValid() || banner_->isHidden()) {
        paintBanner(target);
        return;
    }
    // Starts from the colour last painted, so a theme change halfway through a fade continues from
    // there without a jump.
    bannerAnimation_->setStartValue(bannerColor_);
    bannerAnimation_->setEndValue(target);
    bannerAnimation_->start();
}

void MailRealtimeBridge::paintBanner(const QColor &background)
{
    // Recorded at every animation step; restyleBanner() relies on it as the colour now showing.
    bannerColor_ = background;
    QPalette p = banner_->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, bannerText_);
    banner_->setPalette(p);
}
