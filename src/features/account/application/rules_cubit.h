// The mail rules of the user's default mailbox with that mailbox's folders, and the three
// changes a user makes: add, replace, delete. Changes never throw: they answer false (or
// the error that stopped them).
#pragma once

#include "core/error/app_error.h"
#include "features/account/application/rules_state.h"
#include "kit/cubit.h"
#include "kit/ordered_json.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AccountRepository;

// What a save did: stored, refused before any request (another change runs, nothing is
// loaded), or failed with `error`.
struct RulesChange {
    bool ok = false;
    std::optional<AppError> error;
};

class RulesCubit : public kit::Cubit<RulesState> {
public:
    explicit RulesCubit(std::shared_ptr<AccountRepository> accountRepository);

    const std::optional<QString> &accountId() const { return accountId_; }

    QCoro::Task<> load();
    // A new rule without `ruleId`, else the replacement of that rule.
    QCoro::Task<RulesChange> save(std::optional<QString> ruleId, kit::OrderedJson body);
    QCoro::Task<bool> add(kit::OrderedJson body);
    QCoro::Task<bool> update(QString ruleId, kit::OrderedJson body);
    QCoro::Task<bool> remove(QString ruleId);

private:
    using Change = std::function<QCoro::Task<>(std::shared_ptr<AccountRepository>, QString accountId)>;
    QCoro::Task<RulesChange> mutateThenReload(Change change);
    std::optional<RulesLoaded> beginChange();

    std::shared_ptr<AccountRepository> accounts_;
    std::optional<QString> accountId_;
};
