/*
 * Runs the server deletion first and lets its outcome decide whether the cache, the desired state
 * and the outbox are cleared, one after the other, and then the selection.
 */
#include "features/account/application/account_disconnect_service.h"

#include "core/storage/mail_cache_store.h"
#include "core/storage/mail_desired_state_store.h"
#include "core/storage/mail_outbox_store.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/data/account_repository.h"

QCoro::Task<std::optional<AppError>> AccountDisconnectService::disconnect(QString accountId)
{
    auto repository = repository_;
    std::optional<AppError> failure;
    try {
        co_await repository->deleteAccount(accountId);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    // notFound goes on to the purge, so a second attempt can still clear data left here after the
    // server's copy went.
    if (failure && failure->kind() != AppErrorKind::notFound)
        co_return failure;
    co_await purgeLocalData(accountId);
    // A selection pointing at another account is kept.
    if (selection_ && selection_->selectedAccountId() == accountId)
        selection_->clear();
    co_return std::nullopt;
}

QCoro::Task<> AccountDisconnectService::purgeLocalData(QString accountId)
{
    auto cache = cache_;
    auto desired = desired_;
    auto outbox = outbox_;
    if (cache)
        co_await cache->clearAccount(accountId);
    if (desired)
        co_await desired->clearAccount(accountId);
    if (outbox)
        co_await outbox->clearAccount(accountId);
}
