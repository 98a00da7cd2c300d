/*
 * Holds the rules of one account as a state that goes from loading to loaded or failed, and lets
 * one change run at a time. load picks the account and keeps its id in accountId_; a change needs
 * that id and a loaded state, so a load has to come first. After the server took a change, save
 * reloads the whole list, while remove takes the one rule out of the shown list. A failed change
 * puts the earlier view back.
 */
#include "features/account/application/rules_cubit.h"

#include "features/account/data/account_repository.h"

#include <QPointer>

RulesCubit::RulesCubit(std::shared_ptr<AccountRepository> accountRepository)
    : kit::Cubit<RulesState>(RulesLoading{}), accounts_(std::move(accountRepository))
{}

QCoro::Task<> RulesCubit::load()
{
    // The cubit may be destroyed while a request runs, so this pointer is tested after a wait
    // before the state or a member is touched.
    QPointer<RulesCubit> self(this);
    emitState(RulesLoading{});
    auto accounts = accounts_;
    try {
        const QList<MailAccount> list = co_await accounts->loadAccounts();
        if (!self)
            co_return;
        if (list.isEmpty()) {
            accountId_.reset();
            emitState(RulesLoaded{});
            co_return;
        }
        // With no account marked as default the first one is used; it exists because the empty
        // list has already returned.
        const auto isDefault = std::find_if(list.begin(), list.end(),
                                            [](const MailAccount &a) { return a.isDefault; });
        const MailAccount chosen = isDefault != list.end() ? *isDefault : list.first();
        accountId_ = chosen.id;
        QList<MailRule> rules = co_await accounts->listRules(chosen.id);
        if (self)
            emitState(RulesLoaded{std::move(rules), chosen.folders, false});
    } catch (...) {
        const AppError error = AppError::fromCurrent();
        if (self)
            emitState(RulesError{error});
    }
}

std::optional<RulesLoaded> RulesCubit::beginChange()
{
    // The busy flag is the lock: a second change gets nullopt and sends nothing. The returned copy
    // still has busy false, so it can be shown again after a failure.
    const auto *loaded = std::get_if<RulesLoaded>(&state());
    if (!loaded || loaded->busy || !accountId_)
        return std::nullopt;
    RulesLoaded before = *loaded;
    emitState(before.copyWith(true));
    return before;
}

QCoro::Task<RulesChange> RulesCubit::mutateThenReload(Change change)
{
    const std::optional<RulesLoaded> before = beginChange();
    if (!before)
        co_return RulesChange{};
    QPointer<RulesCubit> self(this);
    try {
        co_await change(accounts_, *accountId_);
    } catch (...) {
        const AppError error = AppError::fromCurrent();
        if (self)
            emitState(before->copyWith(false));
        co_return RulesChange{false, error};
    }
    if (self)
        co_await load();
    // A failed reload shows as RulesError, yet the change still counts as ok because the server
    // took it.
    co_return RulesChange{true, std::nullopt};
}

QCoro::Task<RulesChange> RulesCubit::save(std::optional<QString> ruleId, kit::OrderedJson body)
{
    // The captures live in the closure, not in the coroutine it starts. mutateThenReload holds the
    // closure as its own parameter until the request has ended, which keeps ruleId and body alive.
    auto step = [ruleId, body](std::shared_ptr<AccountRepository> accounts,
                               QString accountId) -> QCoro::Task<> {
        if (ruleId)
            co_await accounts->updateRule(accountId, *ruleId, body);
        else
            co_await accounts->createRule(accountId, body);
    };
    co_return co_await mutateThenReload(step);
}

QCoro::Task<bool> RulesCubit::add(kit::OrderedJson body)
{
    const RulesChange change = co_await save(std::nullopt, std::move(body));
    co_return change.ok;
}

QCoro::Task<bool> RulesCubit::update(QString ruleId, kit::OrderedJson body)
{
    const RulesChange change = co_await save(std::move(ruleId), std::move(body));
    co_return change.ok;
}

QCoro::Task<bool> RulesCubit::remove(QString ruleId)
{
    const std::optional<RulesLoaded> before = beginChange();
    if (!before)
        co_return false;
    QPointer<RulesCubit> self(this);
    auto accounts = accounts_;
    try {
        co_await accounts->deleteRule(*accountId_, ruleId);
    } catch (...) {
        if (self)
            emitState(before->copyWith(false));
        co_return false;
    }
    if (!self)
        co_return true;
    // The state is read again, since a load may have replaced it during the wait; when no rules
    // are shown there is nothing to filter.
    if (const auto *now = std::get_if<RulesLoaded>(&state())) {
        QList<MailRule> kept;
        for (const MailRule &r : now->rules)
            if (r.id != ruleId)
                kept << r;
        emitState(RulesLoaded{std::move(kept), now->folders, false});
    }
    co_return true;
}
