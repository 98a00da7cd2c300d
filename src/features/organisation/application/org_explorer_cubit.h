// The organisation module's people: the frequent correspondents of the default mailbox (else
// the first), merged one per address; the chosen mailbox's address and id for the banner and
// for writing to a card.
#pragma once

#include "core/error/app_error.h"
#include "features/organisation/domain/correspondent.h"
#include "kit/cubit.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>
#include <variant>

class AccountRepository;
class MessageRepository;

struct OrgExplorerLoading {
    bool operator==(const OrgExplorerLoading &) const = default;
};

struct OrgExplorerLoaded {
    QList<Correspondent> people;
};

struct OrgExplorerError {
    AppError error;
};

using OrgExplorerState = std::variant<OrgExplorerLoading, OrgExplorerLoaded, OrgExplorerError>;

class OrgExplorerCubit : public kit::Cubit<OrgExplorerState> {
public:
    OrgExplorerCubit(std::shared_ptr<AccountRepository> accountRepository,
                     std::shared_ptr<MessageRepository> messageRepository);

    const std::optional<kit::OutsideText> &accountEmail() const { return accountEmail_; }
    const std::optional<QString> &accountId() const { return accountId_; }

    QCoro::Task<> load();

private:
    std::shared_ptr<AccountRepository> accountRepository_;
    std::shared_ptr<MessageRepository> messageRepository_;
    std::optional<kit::OutsideText> accountEmail_;
    std::optional<QString> accountId_;
};
