// The rules screen's state.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class AccountRepository;

struct RulesLoading {
    bool operator==(const RulesLoading &) const = default;
};

using RulesState = std::variant<RulesLoading>;

class RulesCubit : public kit::Cubit<RulesState> {
public:
    explicit RulesCubit(std::shared_ptr<AccountRepository> accountRepository)
        : kit::Cubit<RulesState>(RulesLoading{}), accountRepository_(std::move(accountRepository))
    {}

private:
    std::shared_ptr<AccountRepository> accountRepository_;
};
