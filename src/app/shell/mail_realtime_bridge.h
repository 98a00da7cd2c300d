// Connects the realtime events to the mail window: a notice when mail arrives, one reload of
// the message lists and the folder list per burst of events (400 ms after the last one), a
// banner across the window while the realtime connection is reconnecting, and a reload of
// everything once it is connected again (whatever changed meanwhile was never announced).
#pragma once

#include "core/realtime/mail_realtime_event.h"
#include "core/realtime/mail_stomp_connection_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MailRealtimeService;
class MailRefreshBus;
class QLabel;
class QTimer;
class QVariantAnimation;

class MailRealtimeBridge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 400;

    // What the bridge reads and drives of the folder list above it.
    struct FolderList {
        // The current account of a loaded folder list; std::nullopt while it is not loaded.
        std::function<std::optional<QString>()> loadedAccountId = {};
        std::function<void()> load = {};
        std::function<void()> refreshFolders = {};
    };

    // `refreshBus` null: the registry's, if any. `service` null: the registry's, if any;
    // without one the bridge only shows its child.
    MailRealtimeBridge(QWidget *child, std::shared_ptr<MailRefreshBus> refreshBus, FolderList folderList,
                       std::shared_ptr<MailRealtimeService> service = nullptr, QWidget *parent = nullptr);
    ~MailRealtimeBridge() override;

    // True for an event announcing a message this client has just sent: such an event
    // reloads like any other but shows no notice.
    std::function<bool(const MailRealtimeEvent &)> isOwnRecentSend;

    QWidget *child() const { return child_; }
    // The content below the banner, for a bridge made before it (then without one).
    void setChild(QWidget *child);
    // A strip kept above the banner (the title bar, which the window buttons are drawn over:
    // the banner must not push it away from them).
    void setHeader(QWidget *header);
    QWidget *banner() const;
    bool isReconnecting() const { return reconnecting_; }
    bool isRefreshPending() const;
    // Times the banner was shown or hidden.
    int bannerChanges() const { return bannerChanges_; }

    // What the service announces, also callable by tests.
    void onEvent(const MailRealtimeEvent &event);
    void onConnectionState(MailStompConnectionState state);

Q_SIGNALS:
    void refreshed();
    // The realtime connection is back after it was lost.
    void reconnected();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Puts `next` in `part`'s place in the column (index -1: at the end), taking the old one out.
    void replacePart(QWidget *&part, QWidget *next, int index, int stretch);
    bool needsEveryAccount(const MailRealtimeEvent &event) const;
    void showNewMailNotice(const MailRealtimeEvent &event);
    void refresh();
    void restyleBanner();
    void paintBanner(const QColor &background);

    QWidget *child_;
    QWidget *header_ = nullptr;
    QLabel *banner_;
    QVariantAnimation *bannerAnimation_;
    QColor bannerColor_;
    QColor bannerTarget_;
    QColor bannerText_;
    QTimer *debounce_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    FolderList folderList_;
    std::shared_ptr<MailRealtimeService> service_;
    bool reconnecting_ = false;
    // Set while the connection is lost: the next `connected` reloads everything.
    bool lostSinceConnected_ = false;
    bool fullReload_ = false;
    int bannerChanges_ = 0;
};
