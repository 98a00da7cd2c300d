/*
 * Stores changes to messages and replays them against the server. record() writes to the store and
 * arms the retry, while drain() reads the queue, sends each change through apply() and removes it
 * once it is done or given up. Coroutines can outlive the service, so they work on local copies of
 * the shared pointers and check a lifetime token before touching members again. A failure that may
 * pass ends the round and leaves the rest queued; a final one drops only its own change.
 */
#include "features/messages/application/mail_desired_state_service.h"

#include "core/error/app_error.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/storage/mail_desired_state_store.h"
#include "features/messages/application/is_transient_offline.h"
#include "features/messages/data/message_repository.h"
#include "kit/server_writes.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailDesiredStateService, "MailDesiredStateService")

namespace {

QString keyOf(const DesiredState &s)
{
    // The kind is part of the key, so failures of a read change and of a flag change on the same
    // message are counted apart.
    return s.messageId + QLatin1Char('/') + desiredKindWire(s.kind);
}

QString kindText(AppErrorKind kind)
{
    return QStringLiteral("AppErrorKind.") + appErrorKindName(kind);
}

} // namespace

MailDesiredStateService::MailDesiredStateService(std::shared_ptr<MailDesiredStateStore> store,
                                                 std::shared_ptr<MessageRepository> messages,
                                                 std::shared_ptr<MailRefreshBus> refreshBus,
                                                 std::shared_ptr<kit::Clock> clock)
    : OfflineDrainer(std::move(clock)), store_(std::move(store)), messages_(std::move(messages)),
      refreshBus_(std::move(refreshBus))
{}

MailDesiredStateService::~MailDesiredStateService()
{
    cancelRetryTimer();
}

QCoro::Task<> MailDesiredStateService::record(QString accountId, QString messageId, DesiredKind kind,
                                              QString value)
{
    auto store = store_;
    const std::weak_ptr<void> alive = lifetime();
    co_await store->record(accountId, messageId, kind, value);
    // Scheduling runs detached, so the caller waits for the store only. If the store throws, this
    // line is not reached and the retry is not armed.
    if (!alive.expired())
        kit::startDetached(scheduleIfPending(), lcMailDesiredStateService());
}

QCoro::Task<QList<DesiredState>> MailDesiredStateService::forAccount(QString accountId)
{
    auto store = store_;
    co_return co_await store->forAccount(accountId);
}

QCoro::Task<bool> MailDesiredStateService::hasPending()
{
    auto store = store_;
    const QList<DesiredState> all = co_await store->pending();
    co_return !all.isEmpty();
}

QCoro::Task<> MailDesiredStateService::apply(std::shared_ptr<MessageRepository> messages, DesiredState change)
{
    // Only read and flagged use this: any text other than "true" means off. For a move the value
    // is the target folder, and for trash it is ignored.
    const bool on = change.value == QLatin1String("true");
    switch (change.kind) {
    case DesiredKind::read:
        co_await messages->updateFlags(change.accountId, change.messageId, on, std::nullopt);
        break;
    case DesiredKind::flagged:
        co_await messages->updateFlags(change.accountId, change.messageId, std::nullopt, on);
        break;
    case DesiredKind::folder:
        co_await messages->move(change.accountId, change.messageId, change.value);
        break;
    case DesiredKind::trash:
        co_await messages->trash(change.accountId, change.messageId);
        break;
    }
}

QCoro::Task<> MailDesiredStateService::drain()
{
    if (!beginDrain())
        co_return;
    // The pass keeps what it uses alive; `alive` says whether the service is still there.
    const std::weak_ptr<void> alive = lifetime();
    auto store = store_;
    auto messages = messages_;
    auto refreshBus = refreshBus_;
    bool applied = false;
    try {
        do {
            // The queue is read again on each round, so a follow-up round also sees changes
            // recorded during the previous one.
            const QList<RecordedDesiredState> queue = co_await store->pendingRecorded();
            for (const RecordedDesiredState &recorded : queue) {
                const DesiredState &change = recorded.state;
                // Counted before the request goes out, so an attempt whose outcome never comes
                // back is counted too.
                co_await store->incrementAttempts(change.messageId, change.kind);
                std::optional<AppError> failure;
                try {
                    // Changes made offline go on their own, under whatever dialog stands.
                    auto applying = kit::startInBackground([&] { return apply(messages, change); });
                    co_await std::move(applying);
                } catch (...) {
                    // co_await is not allowed inside a catch handler, so the failure is kept here
                    // and dealt with below, where the store can be awaited.
                    failure = AppError::fromCurrent();
                }
                // From here on serverFailures_ is used, which belongs to the service, so the token
                // must be checked first.
                if (alive.expired())
                    co_return;
                if (!failure) {
                    serverFailures_.remove(keyOf(change));
                    // A change recorded again while this one was on its way stays for the next pass.
                    co_await store->removeIfUnchanged(recorded);
                    applied = true;
                    continue;
                }
                const AppErrorKind kind = failure->kind();
                // This reference points into the hash and is void once the entry is removed; it is
                // last read in the test below, with no await in between.
                int &streak = serverFailures_[keyOf(change)];
                // Only an unbroken run counts: server, server, network gives 1, 2, 0, so a lost
                // connection never leads to a change being dropped.
                streak = (kind == AppErrorKind::server || kind == AppErrorKind::unknown) ? streak + 1 : 0;
                // The tenth server failure in a row makes the streak 10, the test fails and the
                // change is given up. A kind that is not transient gets there on its first
                // failure.
                if (isTransientOffline(*failure) && streak < maxServerFailures) {
                    qCDebug(lcMailDesiredStateService).noquote()
                        << QStringLiteral("Drainage etats desires interrompu (") + kindText(kind)
                               + QStringLiteral(").");
                    // Leaves the queue loop only; the later changes stay stored in their order,
                    // and takeFollowUp() decides whether another round starts at once.
                    break;
                }
                serverFailures_.remove(keyOf(change));
                qCInfo(lcMailDesiredStateService).noquote()
                    << QStringLiteral("Etat desire ") + desiredKindWire(change.kind) + QStringLiteral(" de ")
                           + change.messageId + QStringLiteral(" caduc (") + kindText(kind)
                           + QStringLiteral(") : abandonne.");
                // If the change was recorded again meanwhile, the newer one is kept and gets its
                // own tries.
                co_await store->removeIfUnchanged(recorded);
            }
        } while (!alive.expired() && takeFollowUp());
    } catch (...) {
        // A store failure ends up here; the pass is closed before the error goes on to whoever
        // awaits it.
        if (!alive.expired())
            endDrain();
        throw;
    }
    if (alive.expired())
        co_return;
    endDrain();
    // One notice per pass however many changes went through, and none when nothing was applied.
    if (applied && refreshBus)
        refreshBus->notifyListeners();
    co_await scheduleIfPending();
}
