// Removes an account and everything the client keeps for it.
#pragma once

#include <memory>

class AccountRepository;
class AccountSelectionStore;
class MailCacheStore;
class MailDesiredStateStore;
class MailOutboxStore;

class AccountDisconnectService {
public:
    AccountDisconnectService(std::shared_ptr<AccountRepository> repository,
                             std::shared_ptr<AccountSelectionStore> selection,
                             std::shared_ptr<MailCacheStore> cache,
                             std::shared_ptr<MailDesiredStateStore> desired,
                             std::shared_ptr<MailOutboxStore> outbox)
        : repository_(std::move(repository)), selection_(std::move(selection)), cache_(std::move(cache)),
          desired_(std::move(desired)), outbox_(std::move(outbox))
    {
    }

private:
    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<AccountSelectionStore> selection_;
    std::shared_ptr<MailCacheStore> cache_;
    std::shared_ptr<MailDesiredStateStore> desired_;
    std::shared_ptr<MailOutboxStore> outbox_;
};
