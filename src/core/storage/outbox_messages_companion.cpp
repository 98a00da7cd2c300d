/*
 * Turns a partly filled set of outbox columns into name and value pairs for the database, or into
 * text. A column left absent is omitted from the pairs, which differs from a column present with
 * NULL.
 */
#include "core/storage/outbox_messages_companion.h"

#include "core/storage/row_text.h"

OutboxMessagesCompanion OutboxMessagesCompanion::insert(QString id, QString accountId, QString idempotencyKey,
                                                        QString payload, qint64 createdAtMs, QString status)
{
    // lastError, attempts and rowid stay absent, so values() does not list them.
    OutboxMessagesCompanion c;
    c.id = std::move(id);
    c.accountId = std::move(accountId);
    c.idempotencyKey = std::move(idempotencyKey);
    c.payload = std::move(payload);
    c.createdAtMs = createdAtMs;
    c.status = std::move(status);
    return c;
}

SqlColumnValues OutboxMessagesCompanion::values() const
{
    SqlColumnValues v;
    // These tests ask whether a value is present, not what it holds: attempts set to 0 or an empty
    // payload is still listed.
    if (id)
        v.append({QStringLiteral("id"), *id});
    if (accountId)
        v.append({QStringLiteral("account_id"), *accountId});
    if (idempotencyKey)
        v.append({QStringLiteral("idempotency_key"), *idempotencyKey});
    if (payload)
        v.append({QStringLiteral("payload"), *payload});
    if (createdAtMs)
        v.append({QStringLiteral("created_at_ms"), *createdAtMs});
    if (status)
        v.append({QStringLiteral("status"), *status});
    if (lastError) {
        // The outer optional decides whether the column is listed, the inner one what it gets:
        // text "timeout" is written as it is, and an inner nothing becomes a null QVariant of
        // string type.
        v.append({QStringLiteral("last_error"),
                  *lastError ? QVariant(**lastError) : QVariant(QMetaType::fromType<QString>())});
    }
    if (attempts)
        v.append({QStringLiteral("attempts"), *attempts});
    if (rowid)
        v.append({QStringLiteral("rowid"), *rowid});
    return v;
}

QString OutboxMessagesCompanion::toString() const
{
    return RowText("OutboxMessagesCompanion")
        .entry("id", id)
        .entry("accountId", accountId)
        .entry("idempotencyKey", idempotencyKey)
        .entry("payload", payload)
        .entry("createdAtMs", createdAtMs)
        .entry("status", status)
        .entry("lastError", lastError)
        .entry("attempts", attempts)
        .entry("rowid", rowid)
        .toString();
}
