// Sends the queued outbox in the background.
#pragma once

#include <memory>

class MailOutboxStore;
class MessageRepository;
class MailRefreshBus;

class MailOutboxService {
public:
    MailOutboxService(std::shared_ptr<MailOutboxStore> store, std::shared_ptr<MessageRepository> messages,
          std::shared_ptr<MailRefreshBus> refreshBus)
        : store_(std::move(store)), messages_(std::move(messages)), refreshBus_(std::move(refreshBus))
    {
    }

private:
    std::shared_ptr<MailOutboxStore> store_;
    std::shared_ptr<MessageRepository> messages_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
};
