// A value set for cached_summaries: each column absent or present.
#pragma once

#include "core/storage/cached_summary.h"
#include "core/storage/sql_table.h"

#include <optional>

struct CachedSummariesCompanion {
    using Row = CachedSummary;

    // A set optional that holds an empty text or 0 still counts as present.
    std::optional<QString> id;
    std::optional<QString> accountId;
    std::optional<QString> folderId;
    std::optional<qint64> receivedAtMs;
    std::optional<qint64> cachedAtMs;
    std::optional<QString> payload;
    // CachedSummary has no such field, so a select into that row type never fills it.
    std::optional<qint64> rowid;

    // Every column that an insert needs.
    static CachedSummariesCompanion insert(QString id, QString accountId, QString folderId,
                                           qint64 receivedAtMs, qint64 cachedAtMs, QString payload);
    // LocalDatabase's insert and update templates call this to find the table from the companion
    // type alone.
    static const SqlTable &table() { return Row::table(); }
    SqlColumnValues values() const;
    QString toString() const;
    bool operator==(const CachedSummariesCompanion &) const = default;
};
