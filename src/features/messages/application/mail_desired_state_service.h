// Replays the offline changes in the background.
#pragma once

#include <memory>

class MailDesiredStateStore;
class MessageRepository;
class MailRefreshBus;

class MailDesiredStateService {
public:
    MailDesiredStateService(std::shared_ptr<MailDesiredStateStore> store, std::shared_ptr<MessageRepository> messages,
          std::shared_ptr<MailRefreshBus> refreshBus)
        : store_(std::move(store)), messages_(std::move(messages)), refreshBus_(std::move(refreshBus))
    {
    }

private:
    std::shared_ptr<MailDesiredStateStore> store_;
    std::shared_ptr<MessageRepository> messages_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
};
