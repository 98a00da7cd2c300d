/*
 * Loads one mailbox's frequent correspondents and publishes each stage as a state. A load fetches
 * the accounts, chooses one, then fetches and merges its correspondents; a throw at either step
 * ends in the error state.
 */
#include "features/organisation/application/org_explorer_cubit.h"

#include "features/account/data/account_repository.h"
#include "features/messages/data/message_repository.h"

#include <QPointer>

OrgExplorerCubit::OrgExplorerCubit(std::shared_ptr<AccountRepository> accountRepository,
                                   std::shared_ptr<MessageRepository> messageRepository)
    : kit::Cubit<OrgExplorerState>(OrgExplorerLoading{}), accountRepository_(std::move(accountRepository)),
      messageRepository_(std::move(messageRepository))
{}

QCoro::Task<> OrgExplorerCubit::load()
{
    // The cubit may be destroyed during either wait, so this guard is checked after each one
    // before a member is touched.
    QPointer<OrgExplorerCubit> self(this);
    emitState(OrgExplorerLoading{});
    auto accounts = accountRepository_;
    auto messages = messageRepository_;
    std::optional<AppError> failure;
    try {
        const QList<MailAccount> list = co_await accounts->loadAccounts();
        if (!self)
            co_return;
        // No mailbox is an empty result, not an error; the address and id of an earlier load are
        // cleared.
        if (list.isEmpty()) {
            accountEmail_.reset();
            accountId_.reset();
            emitState(OrgExplorerLoaded{});
            co_return;
        }
        MailAccount chosen = list.first();
        for (const MailAccount &a : list)
            if (a.isDefault) {
                chosen = a;
                break;
            }
        // Set before the second wait, so both stay available when fetching the correspondents
        // fails.
        accountEmail_ = chosen.emailAddress;
        accountId_ = chosen.id;
        const QList<RecipientSuggestion> suggestions = co_await messages->frequentCorrespondents(chosen.id);
        if (!self)
            co_return;
        emitState(OrgExplorerLoaded{dedupeCorrespondents(suggestions)});
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    if (failure && self)
        emitState(OrgExplorerError{*failure});
}
