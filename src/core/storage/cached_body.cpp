/*
 * Converts a cached row from SQL values, and to JSON, text and a hash, field by field in the same
 * order throughout.
 */
#include "core/storage/cached_body.h"

#include "core/storage/local_database_schema.h"
#include "core/storage/row_reader.h"
#include "core/storage/row_text.h"

#include <QHashFunctions>

const SqlTable &CachedBody::table()
{
    return LocalDatabaseSchema::cachedBodies();
}

CachedBody CachedBody::fromValues(const QVariantList &values)
{
    RowReader r(table(), values);
    CachedBody row;
    // The reads name no column: each takes its value by position, so their order must stay that of
    // the table's columns.
    row.id = r.text();
    row.accountId = r.text();
    row.consultedAtMs = r.integer();
    row.payload = r.text();
    return row;
}

kit::OrderedJson CachedBody::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("accountId"), accountId);
    json.insert(QStringLiteral("consultedAtMs"), consultedAtMs);
    json.insert(QStringLiteral("payload"), payload);
    return json;
}

QString CachedBody::toString() const
{
    return RowText("CachedBody")
        .field("id", id)
        .field("accountId", accountId)
        .field("consultedAtMs", consultedAtMs)
        .field("payload", payload)
        .toString();
}

size_t qHash(const CachedBody &row, size_t seed)
{
    // Covers the same four fields as operator==, so equal rows hash alike, as a QHash key
    // requires.
    return qHashMulti(seed, row.id, row.accountId, row.consultedAtMs, row.payload);
}
