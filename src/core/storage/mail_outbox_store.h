// The persistent outbox: messages sent while the service was unreachable, waiting for the
// outbox service to deliver them. Only `enqueue` lets its failure reach the caller.
#pragma once

#include "core/storage/local_database.h"
#include "core/storage/outbox_message.h"

#include <QCoroTask>

#include <memory>

class MailOutboxStore {
public:
    explicit MailOutboxStore(std::shared_ptr<LocalDatabase> db);

    // Fails (LocalDatabaseError) when the row cannot be written, e.g. its id is queued already.
    QCoro::Task<> enqueue(OutboxMessage message);
    // PENDING messages, oldest first.
    QCoro::Task<QList<OutboxMessage>> pending();
    // Every message of the account, newest first.
    QCoro::Task<QList<OutboxMessage>> forAccount(QString accountId);
    QCoro::Task<> incrementAttempts(QString id);
    // Counts an attempt on the message only while it is still queued as PENDING; false when
    // it was removed, purged with its account or refused meanwhile (or the store failed), and
    // then it must not be sent.
    QCoro::Task<bool> claim(QString id);
    QCoro::Task<> markFailed(QString id, QString reason);
    QCoro::Task<> markPending(QString id);
    QCoro::Task<> remove(QString id);
    QCoro::Task<> clearAccount(QString accountId);
    QCoro::Task<> clearAll();

private:
    QCoro::Task<QList<OutboxMessage>> read(SqlQuery query);

    std::shared_ptr<LocalDatabase> db_;
};
