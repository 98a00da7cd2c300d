/*
 * Keeps outgoing messages in a table until they are removed, each with a status, an attempt count
 * and a last error. enqueue writes the whole message as JSON next to the columns that the queries
 * need; read turns rows back into messages for pending and forAccount. Later changes go through
 * single statements on the row's id: claim counts an attempt on a pending message, markFailed
 * takes it out of the pending list and markPending puts it back. Apart from enqueue, the public
 * methods log a failure and return normally.
 */
#include "core/storage/mail_outbox_store.h"

#include "core/storage/outbox_messages_companion.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailOutboxStore, "MailOutboxStore")

namespace {

const QString kById = QStringLiteral("id = ?");

} // namespace

MailOutboxStore::MailOutboxStore(std::shared_ptr<LocalDatabase> db) : db_(std::move(db)) {}

// Nothing is caught here, so a message that could not be stored is reported to the caller instead
// of vanishing with a log line.
QCoro::Task<> MailOutboxStore::enqueue(OutboxMessage message)
{
    // last_error and attempts are not given: the row starts with NULL and 0.
    OutboxMessagesCompanion row = OutboxMessagesCompanion::insert(message.id, message.accountId,
                                                                  message.idempotencyKey,
                                                                  QString::fromUtf8(message.toJson().toJson()),
                                                                  message.createdAt.toMSecsSinceEpoch(),
                                                                  message.status);
    co_await db_->insert(std::move(row));
}

// One row that cannot be decoded is left out with a warning, so it never hides the other
// queued messages.
QCoro::Task<QList<OutboxMessage>> MailOutboxStore::read(SqlQuery query)
{
    // Fetched as raw values so that each row is decoded separately inside the try; decoding them
    // within the select would let one bad row fail the whole read.
    const QList<QVariantList> rows = co_await db_->selectValues<OutboxMessageRow>(std::move(query));
    QList<OutboxMessage> out;
    out.reserve(rows.size());
    for (const QVariantList &values : rows) {
        try {
            out.append(OutboxMessage::fromRow(OutboxMessageRow::fromValues(values)));
        } catch (const std::exception &e) {
            // value(0) is the id column, and gives an empty variant if the row has no values at
            // all.
            qCWarning(lcMailOutboxStore).noquote()
                << QStringLiteral("Ligne outbox ") + values.value(0).toString()
                       + QStringLiteral(" illisible, ignoree : ") + LocalDatabaseError::textOf(e);
        }
    }
    co_return out;
}

QCoro::Task<QList<OutboxMessage>> MailOutboxStore::pending()
{
    try {
        // rowid breaks ties of one millisecond in queue order.
        SqlQuery query{QStringLiteral("status = ?"),
                       {OutboxMessage::statusPending},
                       QStringLiteral("created_at_ms ASC, rowid ASC"),
                       -1};
        // The co_await stays inside the try, so a failed select is logged here and gives an empty
        // list, which looks the same as an empty queue.
        co_return co_await read(std::move(query));
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote()
            << QStringLiteral("Lecture outbox echouee : ") + LocalDatabaseError::textOf(e);
    }
    co_return QList<OutboxMessage>();
}

QCoro::Task<QList<OutboxMessage>> MailOutboxStore::forAccount(QString accountId)
{
    try {
        // Takes messages of every status, failed ones included, and newest first: the reverse of
        // the order in pending.
        SqlQuery query{QStringLiteral("account_id = ?"),
                       {accountId},
                       QStringLiteral("created_at_ms DESC, rowid DESC"),
                       -1};
        co_return co_await read(std::move(query));
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote() << QStringLiteral("Lecture outbox compte ") + accountId
                                                      + QStringLiteral(" echouee : ")
                                                      + LocalDatabaseError::textOf(e);
    }
    co_return QList<OutboxMessage>();
}

// Counts whatever the status is and does not tell whether the row existed; claim does both checks.
QCoro::Task<> MailOutboxStore::incrementAttempts(QString id)
{
    try {
        const QString sql = QStringLiteral("UPDATE outbox_messages SET attempts = attempts + 1 WHERE id = ?");
        const QVariantList binds{id};
        co_await db_->customStatement(sql, binds);
    } catch (const std::exception &e) {
        qCDebug(lcMailOutboxStore).noquote() << QStringLiteral("Comptage tentative outbox ") + id
                                                    + QStringLiteral(" echoue : ")
                                                    + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<bool> MailOutboxStore::claim(QString id)
{
    try {
        // Check and count are one statement, so the status cannot change between them. A pending
        // row with 2 attempts goes to 3 and one row is affected; a failed row stays at 2 and none
        // is. The status itself is not changed here.
        const QString sql = QStringLiteral(
            "UPDATE outbox_messages SET attempts = attempts + 1 WHERE id = ? AND status = ?");
        const QVariantList binds{id, OutboxMessage::statusPending};
        const SqlResult result = co_await db_->customStatement(sql, binds);
        // False means the message was removed or is no longer pending. A failed statement also
        // ends in false, so the caller must not go on with the message in either case.
        co_return result.rowsAffected > 0;
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote() << QStringLiteral("Reservation outbox ") + id
                                                      + QStringLiteral(" echouee : ")
                                                      + LocalDatabaseError::textOf(e);
    }
    co_return false;
}

QCoro::Task<> MailOutboxStore::markFailed(QString id, QString reason)
{
    try {
        // Only the fields set on the companion are meant to change, so attempts and the stored
        // payload stay as they are.
        OutboxMessagesCompanion change;
        change.status = OutboxMessage::statusFailed;
        change.lastError = std::optional<QString>(reason);
        const QVariantList binds{id};
        co_await db_->update(std::move(change), kById, binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote() << QStringLiteral("Marquage echec outbox ") + id
                                                      + QStringLiteral(" echoue : ")
                                                      + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailOutboxStore::markPending(QString id)
{
    try {
        OutboxMessagesCompanion change;
        change.status = OutboxMessage::statusPending;
        // An empty optional assigned on purpose: it clears the error kept by markFailed, whereas
        // leaving the field unset would keep the old text beside a pending status. attempts is not
        // set, so the count carries on from the earlier tries.
        change.lastError = std::optional<QString>();
        const QVariantList binds{id};
        co_await db_->update(std::move(change), kById, binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote() << QStringLiteral("Remise en attente outbox ") + id
                                                      + QStringLiteral(" echouee : ")
                                                      + LocalDatabaseError::textOf(e);
    }
}

// Deletes whatever the status is; an id that is not there matches nothing and is not an error.
QCoro::Task<> MailOutboxStore::remove(QString id)
{
    try {
        const QVariantList binds{id};
        co_await db_->remove<OutboxMessageRow>(kById, binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote() << QStringLiteral("Retrait outbox ") + id
                                                      + QStringLiteral(" echoue : ")
                                                      + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailOutboxStore::clearAccount(QString accountId)
{
    try {
        const QVariantList binds{accountId};
        // Pending messages of the account go as well, so they will not appear in pending again.
        co_await db_->remove<OutboxMessageRow>(QStringLiteral("account_id = ?"), binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote() << QStringLiteral("Purge outbox du compte ") + accountId
                                                      + QStringLiteral(" echouee : ")
                                                      + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailOutboxStore::clearAll()
{
    try {
        // Without a condition the delete covers every account and status, including rows that read
        // had to leave out.
        co_await db_->remove<OutboxMessageRow>();
    } catch (const std::exception &e) {
        qCWarning(lcMailOutboxStore).noquote()
            << QStringLiteral("Purge outbox echouee : ") + LocalDatabaseError::textOf(e);
    }
}
