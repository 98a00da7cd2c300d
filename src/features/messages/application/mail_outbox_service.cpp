/*
 * Keeps outgoing messages in a store and sends them one after the other. enqueue() and retry()
 * change the store, notify and start a pass; drain() claims each message, sends it, then removes
 * it or marks it failed with a fixed reason. A failure that may pass stops the round with the rest
 * still queued. Since the service may be destroyed during an await, coroutines hold their own
 * shared pointers and test a QPointer before using members.
 */
#include "features/messages/application/mail_outbox_service.h"

#include "core/error/app_error.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/realtime/recent_own_sends.h"
#include "core/storage/mail_outbox_store.h"
#include "features/messages/application/is_transient_offline.h"
#include "features/messages/data/message_repository.h"
#include "kit/server_writes.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcMailOutboxService, "MailOutboxService")

namespace {

// Carries over the content only; the account and the idempotency key are given to send()
// separately.
OutgoingMessage outgoingOf(const OutboxMessage &m)
{
    OutgoingMessage out;
    out.to = m.to;
    out.cc = m.cc;
    out.bcc = m.bcc;
    out.subject = m.subject;
    out.bodyHtml = m.bodyHtml;
    out.bodyText = m.bodyText;
    out.importance = m.importance;
    return out;
}

// Other kinds reset the streak in drain(), so a long time offline does not use up a message's
// tries.
bool countsAsServerFailure(const AppError &error)
{
    return error.kind() == AppErrorKind::server || error.kind() == AppErrorKind::unknown;
}

} // namespace

MailOutboxService::MailOutboxService(std::shared_ptr<MailOutboxStore> store,
                                     std::shared_ptr<MessageRepository> messages,
                                     std::shared_ptr<MailRefreshBus> refreshBus,
                                     std::shared_ptr<kit::Clock> clock)
    : OfflineDrainer(std::move(clock)), store_(std::move(store)), messages_(std::move(messages)),
      refreshBus_(std::move(refreshBus))
{}

MailOutboxService::~MailOutboxService()
{
    dispose();
}

QString MailOutboxService::failureReason(const AppError &error)
{
    // Kinds without their own text share the last one, including a message given up after repeated
    // server failures.
    switch (error.kind()) {
    case AppErrorKind::notFound:
        return QStringLiteral("Compte ou dossier introuvable.");
    case AppErrorKind::forbidden:
        return QStringLiteral("Envoi refusé pour ce compte.");
    case AppErrorKind::payloadTooLarge:
        return QStringLiteral("Message trop volumineux.");
    case AppErrorKind::conflict:
        return QStringLiteral("Conflit côté serveur.");
    default:
        return QStringLiteral("Le serveur a refusé cet envoi.");
    }
}

QCoro::Task<> MailOutboxService::enqueue(OutboxMessage message)
{
    auto store = store_;
    QPointer<MailOutboxService> self(this);
    // If the store throws, the steps below are skipped: listeners hear nothing and no pass starts
    // for a message that was not stored.
    co_await store->enqueue(std::move(message));
    if (!self)
        co_return;
    notifyListeners();
    // Not awaited, so enqueue() completes without waiting for the message to be sent.
    startDrain();
}

QCoro::Task<> MailOutboxService::drain()
{
    if (!beginDrain())
        co_return;
    // The pass keeps what it uses alive; `self` says whether the service is still there.
    QPointer<MailOutboxService> self(this);
    auto store = store_;
    auto messages = messages_;
    auto refreshBus = refreshBus_;
    // Copied once per pass, so a recorder set while a pass runs takes effect from the next one.
    auto ownSends = ownSends_;
    bool sent = false;
    try {
        // Each await inside this loop is followed by a test of self, which is why takeFollowUp()
        // can be called at its end without another one.
        do {
            const QList<OutboxMessage> queue = co_await store->pending();
            if (!self)
                co_return;
            for (const OutboxMessage &m : queue) {
                // The queue was read before the earlier sends: the user may have deleted this
                // message, or disconnected its account, since. Only a row still PENDING goes.
                const bool claimed = co_await store->claim(m.id);
                if (!self)
                    co_return;
                if (!claimed)
                    continue;
                // Must come before the send: the message's own arrival could otherwise be seen
                // before it is known as ours. A missing subject is recorded as an empty one.
                if (ownSends)
                    ownSends->record(m.accountId, m.subject.value_or(QString()));
                std::optional<AppError> failure;
                try {
                    // The drain belongs to no dialog that may stand meanwhile.
                    auto sending = kit::startInBackground(
                        [&] { return messages->send(m.accountId, outgoingOf(m), m.idempotencyKey); });
                    co_await std::move(sending);
                } catch (...) {
                    // Kept for later because a catch handler cannot co_await, and a refused
                    // message needs the store below.
                    failure = AppError::fromCurrent();
                }
                if (!self)
                    co_return;
                if (!failure) {
                    serverFailures_.remove(m.id);
                    co_await store->remove(m.id);
                    if (!self)
                        co_return;
                    notifyListeners();
                    sent = true;
                    continue;
                }
                int &streak = serverFailures_[m.id];
                // Nine server failures in a row give 9 and the message waits; the tenth gives 10
                // and it is marked failed. A timeout in between sets the count back to 0.
                streak = countsAsServerFailure(*failure) ? streak + 1 : 0;
                if (isTransientOffline(*failure) && streak < maxServerFailures) {
                    qCDebug(lcMailOutboxService).noquote()
                        << QStringLiteral("Drainage interrompu (AppErrorKind.")
                               + appErrorKindName(failure->kind()) + QStringLiteral(") : ") + m.id
                               + QStringLiteral(" reste en attente.");
                    // Stops this round instead of trying the next message, since the same trouble
                    // would likely meet it too.
                    break;
                }
                // Clears the count, and ends the life of the streak reference, before the await;
                // nothing below may read streak.
                serverFailures_.remove(m.id);
                // A final refusal such as conflict arrives here on its first failure, and the loop
                // goes on to the next message.
                co_await store->markFailed(m.id, failureReason(*failure));
                if (!self)
                    co_return;
                notifyListeners();
            }
        } while (takeFollowUp());
    } catch (...) {
        // endDrain() is a member, so it is called only if the service still exists; the error is
        // passed on either way.
        if (self)
            endDrain();
        throw;
    }
    if (!self)
        co_return;
    endDrain();
    // The mail lists are refreshed once, after the whole pass, and only if a message really went
    // out.
    if (sent && refreshBus)
        refreshBus->notifyListeners();
    co_await scheduleIfPending();
}

QCoro::Task<bool> MailOutboxService::hasPending()
{
    auto store = store_;
    const QList<OutboxMessage> queue = co_await store->pending();
    co_return !queue.isEmpty();
}

QCoro::Task<QList<OutboxMessage>> MailOutboxService::forAccount(QString accountId)
{
    auto store = store_;
    co_return co_await store->forAccount(accountId);
}

QCoro::Task<> MailOutboxService::remove(QString id)
{
    auto store = store_;
    QPointer<MailOutboxService> self(this);
    co_await store->remove(id);
    if (self)
        notifyListeners();
}

QCoro::Task<> MailOutboxService::retry(QString id)
{
    auto store = store_;
    QPointer<MailOutboxService> self(this);
    co_await store->markPending(id);
    if (!self)
        co_return;
    // A message sent again by hand starts with a full set of tries, not with what was left of the
    // last run.
    serverFailures_.remove(id);
    notifyListeners();
    startDrain();
}

void MailOutboxService::dispose()
{
    // Only the timer is cancelled; a pass already running goes on until its next test of self
    // finds the service gone.
    cancelRetryTimer();
}
