// The organisation explorer's state.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class AccountRepository;
class MessageRepository;

struct OrgExplorerLoading {
    bool operator==(const OrgExplorerLoading &) const = default;
};

using OrgExplorerState = std::variant<OrgExplorerLoading>;

class OrgExplorerCubit : public kit::Cubit<OrgExplorerState> {
public:
    OrgExplorerCubit(std::shared_ptr<AccountRepository> accountRepository,
                     std::shared_ptr<MessageRepository> messageRepository)
        : kit::Cubit<OrgExplorerState>(OrgExplorerLoading{}),
          accountRepository_(std::move(accountRepository)), messageRepository_(std::move(messageRepository))
    {}

private:
    std::shared_ptr<AccountRepository> accountRepository_;
    std::shared_ptr<MessageRepository> messageRepository_;
};
