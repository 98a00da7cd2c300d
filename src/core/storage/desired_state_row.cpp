/*
 * Converts a queued offline change between raw column values and its typed fields, and gives it
 * JSON, text and hash forms. Selects list the columns of table(), and fromValues() consumes them
 * in that same order.
 */
#include "core/storage/desired_state_row.h"

#include "core/storage/local_database_schema.h"
#include "core/storage/row_reader.h"
#include "core/storage/row_text.h"

#include <QHashFunctions>

const SqlTable &DesiredStateRow::table()
{
    return LocalDatabaseSchema::desiredStates();
}

DesiredStateRow DesiredStateRow::fromValues(const QVariantList &values)
{
    RowReader r(table(), values);
    DesiredStateRow row;
    // Four text reads, then two integers, matched to columns by position only. The kind comes
    // second, before the account, unlike the field order of DesiredState.
    row.messageId = r.text();
    row.kind = r.text();
    row.accountId = r.text();
    row.value = r.text();
    row.updatedAtMs = r.integer();
    row.attempts = r.integer();
    return row;
}

kit::OrderedJson DesiredStateRow::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("messageId"), messageId);
    // The stored text goes out as it is, without passing through DesiredKind.
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("accountId"), accountId);
    json.insert(QStringLiteral("value"), value);
    json.insert(QStringLiteral("updatedAtMs"), updatedAtMs);
    json.insert(QStringLiteral("attempts"), attempts);
    return json;
}

QString DesiredStateRow::toString() const
{
    return RowText("DesiredStateRow")
        .field("messageId", messageId)
        .field("kind", kind)
        .field("accountId", accountId)
        .field("value", value)
        .field("updatedAtMs", updatedAtMs)
        .field("attempts", attempts)
        .toString();
}

size_t qHash(const DesiredStateRow &row, size_t seed)
{
    // Hashes the six fields that equality compares; a field left out of equality must not be added
    // here, or equal rows could hash differently.
    return qHashMulti(seed, row.messageId, row.kind, row.accountId, row.value, row.updatedAtMs, row.attempts);
}
