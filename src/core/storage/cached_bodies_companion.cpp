/*
 * Turns a partly filled cached_bodies row into column and value pairs, or into text. A column left
 * unset is missing from values(), while one set to an empty string is listed with that value.
 */
#include "core/storage/cached_bodies_companion.h"

#include "core/storage/row_text.h"

CachedBodiesCompanion CachedBodiesCompanion::insert(QString id, QString accountId, qint64 consultedAtMs,
                                                    QString payload)
{
    // rowid stays unset here: a caller that wants a given one assigns it afterwards.
    CachedBodiesCompanion c;
    c.id = std::move(id);
    c.accountId = std::move(accountId);
    c.consultedAtMs = consultedAtMs;
    c.payload = std::move(payload);
    return c;
}

SqlColumnValues CachedBodiesCompanion::values() const
{
    SqlColumnValues v;
    // Tests presence, not content: an empty id or a time of 0 is still listed.
    if (id)
        v.append({QStringLiteral("id"), *id});
    if (accountId)
        v.append({QStringLiteral("account_id"), *accountId});
    if (consultedAtMs)
        v.append({QStringLiteral("consulted_at_ms"), *consultedAtMs});
    if (payload)
        v.append({QStringLiteral("payload"), *payload});
    if (rowid)
        v.append({QStringLiteral("rowid"), *rowid});
    return v;
}

QString CachedBodiesCompanion::toString() const
{
    return RowText("CachedBodiesCompanion")
        .entry("id", id)
        .entry("accountId", accountId)
        .entry("consultedAtMs", consultedAtMs)
        .entry("payload", payload)
        .entry("rowid", rowid)
        .toString();
}
