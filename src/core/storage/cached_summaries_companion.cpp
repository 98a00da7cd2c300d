/*
 * Builds partial column sets for writing cached summaries and turns them into name and value
 * pairs. A caller starts from insert() or fills single fields, and values() then passes on the
 * present columns, from which LocalDatabase builds its INSERT or UPDATE.
 */
#include "core/storage/cached_summaries_companion.h"

#include "core/storage/row_text.h"

CachedSummariesCompanion CachedSummariesCompanion::insert(QString id, QString accountId, QString folderId,
                                                          qint64 receivedAtMs, qint64 cachedAtMs,
                                                          QString payload)
{
    // The rowid stays absent, so values() leaves it out of the statement.
    CachedSummariesCompanion c;
    c.id = std::move(id);
    c.accountId = std::move(accountId);
    c.folderId = std::move(folderId);
    c.receivedAtMs = receivedAtMs;
    c.cachedAtMs = cachedAtMs;
    c.payload = std::move(payload);
    return c;
}

SqlColumnValues CachedSummariesCompanion::values() const
{
    SqlColumnValues v;
    // The test asks whether the optional is set, not what it holds: an empty text or a 0 is still
    // written. With payload alone set, the list has one pair and an update becomes SET payload =
    // ?.
    if (id)
        v.append({QStringLiteral("id"), *id});
    if (accountId)
        v.append({QStringLiteral("account_id"), *accountId});
    if (folderId)
        v.append({QStringLiteral("folder_id"), *folderId});
    if (receivedAtMs)
        v.append({QStringLiteral("received_at_ms"), *receivedAtMs});
    if (cachedAtMs)
        v.append({QStringLiteral("cached_at_ms"), *cachedAtMs});
    if (payload)
        v.append({QStringLiteral("payload"), *payload});
    if (rowid)
        v.append({QStringLiteral("rowid"), *rowid});
    return v;
}

QString CachedSummariesCompanion::toString() const
{
    return RowText("CachedSummariesCompanion")
        .entry("id", id)
        .entry("accountId", accountId)
        .entry("folderId", folderId)
        .entry("receivedAtMs", receivedAtMs)
        .entry("cachedAtMs", cachedAtMs)
        .entry("payload", payload)
        .entry("rowid", rowid)
        .toString();
}
