// Sends the queued outbox in the background, oldest first, and tells its listeners whenever
// the outbox's content or statuses change.
#pragma once

#include "core/storage/outbox_message.h"
#include "features/messages/application/offline_drainer.h"
#include "kit/change_notifier.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

class MailOutboxStore;
class MessageRepository;
class MailRefreshBus;
class AppError;
class RecentOwnSends;

class MailOutboxService : public kit::ChangeNotifier, public OfflineDrainer {
    Q_OBJECT
public:
    // Sends that fail as `server` or `unknown` this many times in a row end the message as
    // refused, so one message cannot hold the queue for ever.
    static constexpr int maxServerFailures = 10;

    MailOutboxService(std::shared_ptr<MailOutboxStore> store, std::shared_ptr<MessageRepository> messages,
                      std::shared_ptr<MailRefreshBus> refreshBus, std::shared_ptr<kit::Clock> clock = {});
    ~MailOutboxService() override;

    // Stores the message (a failure reaches the caller), then starts a pass.
    QCoro::Task<> enqueue(OutboxMessage message);
    QCoro::Task<> drain() override;
    QCoro::Task<bool> hasPending() override;
    // Newest first, whatever their status.
    QCoro::Task<QList<OutboxMessage>> forAccount(QString accountId);
    QCoro::Task<> remove(QString id);
    // Puts a refused message back in the queue, then starts a pass.
    QCoro::Task<> retry(QString id);
    void dispose();
    // Told of each message just before it goes out, so its own arrival raises no notice.
    void setOwnSends(std::shared_ptr<RecentOwnSends> ownSends) { ownSends_ = std::move(ownSends); }

    // The fixed reason kept with a message the server refused.
    static QString failureReason(const AppError &error);

private:
    std::shared_ptr<MailOutboxStore> store_;
    std::shared_ptr<MessageRepository> messages_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    std::shared_ptr<RecentOwnSends> ownSends_;
    QHash<QString, int> serverFailures_; // consecutive, per outbox id
};
