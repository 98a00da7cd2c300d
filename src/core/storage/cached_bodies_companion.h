// A value set for cached_bodies: each column absent or present.
#pragma once

#include "core/storage/cached_body.h"
#include "core/storage/sql_table.h"

#include <optional>

// Carries any subset of the columns of CachedBody's table. insert() demands the four that a row
// holds, and values() lists just those present, so absent and empty stay distinct.
struct CachedBodiesCompanion {
    using Row = CachedBody;

    std::optional<QString> id;
    std::optional<QString> accountId;
    std::optional<qint64> consultedAtMs;
    std::optional<QString> payload;
    // Has no counterpart in CachedBody, so reading a row does not give it back.
    std::optional<qint64> rowid;

    static CachedBodiesCompanion insert(QString id, QString accountId, qint64 consultedAtMs, QString payload);
    static const SqlTable &table() { return Row::table(); }
    SqlColumnValues values() const;
    QString toString() const;
    bool operator==(const CachedBodiesCompanion &) const = default;
};
