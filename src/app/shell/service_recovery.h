// Brings the mail window back to live data once the service answers again. While the window
// shows what the local cache kept (or the folder list could not be loaded at all), it asks
// again every few seconds: the folder list first, the open list once the folders are live.
// When the folder list goes from offline to live, every open list reloads through the
// refresh bus, without a click.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MailRefreshBus;
class MessageListCubit;
class QTimer;
class ShellFolderList;

class ServiceRecovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kLongestRetryMs = 5000;

    ServiceRecovery(ShellFolderList *folders, std::shared_ptr<MailRefreshBus> refreshBus,
                    QObject *parent = nullptr);

    // The open folder's list holder (none while no folder is open).
    void setListHolder(MessageListCubit *holder);

    bool foldersOffline() const;
    bool listOffline() const;
    bool isRetrying() const;
    int retryIntervalMs() const;

    // What a retry does; also called when the timer fires.
    void retry();

Q_SIGNALS:
    // The folder list came back from the service after an offline spell.
    void recovered();

private:
    void reconsider();

    QPointer<ShellFolderList> folders_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    QPointer<MessageListCubit> holder_;
    QMetaObject::Connection holderConnection_;
    QTimer *timer_;
    bool foldersWereOffline_ = false;
};
