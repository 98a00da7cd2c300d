// Removes an account on the server, then everything the client keeps for it.
#pragma once

#include "core/error/app_error.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class AccountRepository;
class AccountSelectionStore;
class MailCacheStore;
class MailDesiredStateStore;
class MailOutboxStore;

class AccountDisconnectService {
public:
    // Every store may be missing; a missing one is skipped.
    AccountDisconnectService(std::shared_ptr<AccountRepository> repository,
                             std::shared_ptr<AccountSelectionStore> selection,
                             std::shared_ptr<MailCacheStore> cache,
                             std::shared_ptr<MailDesiredStateStore> desired,
                             std::shared_ptr<MailOutboxStore> outbox)
        : repository_(std::move(repository)), selection_(std::move(selection)), cache_(std::move(cache)),
          desired_(std::move(desired)), outbox_(std::move(outbox))
    {}
    virtual ~AccountDisconnectService() = default;

    // Nothing on success. A server that no longer knows the account counts as success; any
    // other refusal is returned and nothing local is touched.
    QCoro::Task<std::optional<AppError>> disconnect(QString accountId);
    // The account's cached mail, offline changes and outbox; other accounts keep theirs.
    // Never fails: the stores log and swallow their own failures.
    QCoro::Task<> purgeLocalData(QString accountId);

private:
    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<AccountSelectionStore> selection_;
    std::shared_ptr<MailCacheStore> cache_;
    std::shared_ptr<MailDesiredStateStore> desired_;
    std::shared_ptr<MailOutboxStore> outbox_;
};
