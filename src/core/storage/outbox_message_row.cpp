/*
 * Maps one stored outbox row to a struct and gives that struct its JSON, text and hash forms. The
 * table definition comes from the schema, and fromValues relies on it both for the expected number
 * of values and for their order.
 */
#include "core/storage/outbox_message_row.h"

#include "core/storage/local_database_schema.h"
#include "core/storage/row_reader.h"
#include "core/storage/row_text.h"

#include <QHashFunctions>

const SqlTable &OutboxMessageRow::table()
{
    return LocalDatabaseSchema::outboxMessages();
}

OutboxMessageRow OutboxMessageRow::fromValues(const QVariantList &values)
{
    RowReader r(table(), values);
    OutboxMessageRow row;
    // Each read moves the reader on by one column, so these statements must stay in the table's
    // column order. Two text columns swapped here would raise no error and would silently exchange
    // their values.
    row.id = r.text();
    row.accountId = r.text();
    row.idempotencyKey = r.text();
    row.payload = r.text();
    row.createdAtMs = r.integer();
    row.status = r.text();
    row.lastError = r.optionalText();
    row.attempts = r.integer();
    return row;
}

kit::OrderedJson OutboxMessageRow::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("accountId"), accountId);
    json.insert(QStringLiteral("idempotencyKey"), idempotencyKey);
    // The payload goes in as one string, not as nested JSON.
    json.insert(QStringLiteral("payload"), payload);
    json.insert(QStringLiteral("createdAtMs"), createdAtMs);
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("lastError"), lastError ? kit::OrderedJson(*lastError) : kit::OrderedJson());
    json.insert(QStringLiteral("attempts"), attempts);
    return json;
}

QString OutboxMessageRow::toString() const
{
    return RowText("OutboxMessageRow")
        .field("id", id)
        .field("accountId", accountId)
        .field("idempotencyKey", idempotencyKey)
        .field("payload", payload)
        .field("createdAtMs", createdAtMs)
        .field("status", status)
        .field("lastError", lastError)
        .field("attempts", attempts)
        .toString();
}

size_t qHash(const OutboxMessageRow &row, size_t seed)
{
    // has_value() is hashed too because value_or turns both nothing and "" into an empty string,
    // though operator== tells the two apart.
    return qHashMulti(seed, row.id, row.accountId, row.idempotencyKey, row.payload, row.createdAtMs,
                      row.status, row.lastError.has_value(), row.lastError.value_or(QString()), row.attempts);
}
