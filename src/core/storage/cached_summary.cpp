/*
 * Converts a cached summary between raw column values and its typed fields, and gives it JSON,
 * text and hash forms. LocalDatabase selects the columns of table() and hands each result row to
 * fromValues(), so both must agree on the order.
 */
#include "core/storage/cached_summary.h"

#include "core/storage/local_database_schema.h"
#include "core/storage/row_reader.h"
#include "core/storage/row_text.h"

#include <QHashFunctions>

const SqlTable &CachedSummary::table()
{
    return LocalDatabaseSchema::cachedSummaries();
}

CachedSummary CachedSummary::fromValues(const QVariantList &values)
{
    RowReader r(table(), values);
    CachedSummary row;
    // The reads name no column, so their order alone ties values to fields. Swapping two text
    // reads would still compile.
    row.id = r.text();
    row.accountId = r.text();
    row.folderId = r.text();
    row.receivedAtMs = r.integer();
    row.cachedAtMs = r.integer();
    row.payload = r.text();
    return row;
}

// Keys are the field names, such as accountId, not the column names, such as account_id.
kit::OrderedJson CachedSummary::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("accountId"), accountId);
    json.insert(QStringLiteral("folderId"), folderId);
    json.insert(QStringLiteral("receivedAtMs"), receivedAtMs);
    json.insert(QStringLiteral("cachedAtMs"), cachedAtMs);
    json.insert(QStringLiteral("payload"), payload);
    return json;
}

QString CachedSummary::toString() const
{
    return RowText("CachedSummary")
        .field("id", id)
        .field("accountId", accountId)
        .field("folderId", folderId)
        .field("receivedAtMs", receivedAtMs)
        .field("cachedAtMs", cachedAtMs)
        .field("payload", payload)
        .toString();
}

size_t qHash(const CachedSummary &row, size_t seed)
{
    // Covers the same six fields as the defaulted equality, so equal rows hash alike under one
    // seed.
    return qHashMulti(seed, row.id, row.accountId, row.folderId, row.receivedAtMs, row.cachedAtMs,
                      row.payload);
}
