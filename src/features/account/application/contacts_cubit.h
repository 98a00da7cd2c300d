// The contacts screen's state.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class AccountRepository;

struct ContactsLoading {
    bool operator==(const ContactsLoading &) const = default;
};

using ContactsState = std::variant<ContactsLoading>;

class ContactsCubit : public kit::Cubit<ContactsState> {
public:
    explicit ContactsCubit(std::shared_ptr<AccountRepository> accountRepository)
        : kit::Cubit<ContactsState>(ContactsLoading{}), accountRepository_(std::move(accountRepository))
    {}

private:
    std::shared_ptr<AccountRepository> accountRepository_;
};
