/*
 * Builds partial column sets for writing queued offline changes and lists the present ones as name
 * and value pairs for LocalDatabase's statement builders.
 */
#include "core/storage/desired_states_companion.h"

#include "core/storage/row_text.h"

DesiredStatesCompanion DesiredStatesCompanion::insert(QString messageId, QString kind, QString accountId,
                                                      QString value, qint64 updatedAtMs)
{
    // Both attempts and rowid stay absent. In a replacing insert SQLite deletes the conflicting
    // row first, so an absent attempts takes the column default instead of keeping the old count.
    DesiredStatesCompanion c;
    c.messageId = std::move(messageId);
    c.kind = std::move(kind);
    c.accountId = std::move(accountId);
    c.value = std::move(value);
    c.updatedAtMs = updatedAtMs;
    return c;
}

SqlColumnValues DesiredStatesCompanion::values() const
{
    SqlColumnValues v;
    if (messageId)
        v.append({QStringLiteral("message_id"), *messageId});
    if (kind)
        v.append({QStringLiteral("kind"), *kind});
    if (accountId)
        v.append({QStringLiteral("account_id"), *accountId});
    if (value)
        v.append({QStringLiteral("value"), *value});
    if (updatedAtMs)
        v.append({QStringLiteral("updated_at_ms"), *updatedAtMs});
    // An explicit 0 is present and gets written, which lets an update reset the count; an absent
    // value leaves the stored count alone.
    if (attempts)
        v.append({QStringLiteral("attempts"), *attempts});
    if (rowid)
        v.append({QStringLiteral("rowid"), *rowid});
    return v;
}

QString DesiredStatesCompanion::toString() const
{
    return RowText("DesiredStatesCompanion")
        .entry("messageId", messageId)
        .entry("kind", kind)
        .entry("accountId", accountId)
        .entry("value", value)
        .entry("updatedAtMs", updatedAtMs)
        .entry("attempts", attempts)
        .entry("rowid", rowid)
        .toString();
}
