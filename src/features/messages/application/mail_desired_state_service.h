// Replays the offline changes (read, flagged, moved, deleted) in the background, oldest first.
#pragma once

#include "core/storage/desired_state.h"
#include "features/messages/application/offline_drainer.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

class MailDesiredStateStore;
class MessageRepository;
class MailRefreshBus;

class MailDesiredStateService : public OfflineDrainer {
public:
    // Replays that fail as `server` or `unknown` this many times in a row drop the change.
    static constexpr int maxServerFailures = 10;

    MailDesiredStateService(std::shared_ptr<MailDesiredStateStore> store,
                            std::shared_ptr<MessageRepository> messages,
                            std::shared_ptr<MailRefreshBus> refreshBus,
                            std::shared_ptr<kit::Clock> clock = {});
    ~MailDesiredStateService() override;

    // Stores the change (a failure reaches the caller) and arms the retry; no pass starts now.
    QCoro::Task<> record(QString accountId, QString messageId, DesiredKind kind, QString value);
    QCoro::Task<QList<DesiredState>> forAccount(QString accountId);
    QCoro::Task<bool> hasPending() override;
    QCoro::Task<> drain() override;

private:
    static QCoro::Task<> apply(std::shared_ptr<MessageRepository> messages, DesiredState change);

    std::shared_ptr<MailDesiredStateStore> store_;
    std::shared_ptr<MessageRepository> messages_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    QHash<QString, int> serverFailures_; // consecutive, per message id and kind
};
