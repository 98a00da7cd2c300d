// A row of cached_summaries.
#pragma once

#include "core/storage/sql_table.h"
#include "kit/ordered_json.h"

#include <QString>
#include <QVariantList>

struct CachedSummary {
    QString id;
    QString accountId;
    QString folderId;
    qint64 receivedAtMs = 0;
    qint64 cachedAtMs = 0;
    QString payload;

    static const SqlTable &table();
    // Values in column order; fails with LocalDatabaseError on a NULL.
    static CachedSummary fromValues(const QVariantList &values);
    kit::OrderedJson toJson() const;
    QString toString() const;
    bool operator==(const CachedSummary &) const = default;
};

size_t qHash(const CachedSummary &row, size_t seed = 0);
