// A row of cached_bodies.
#pragma once

#include "core/storage/sql_table.h"
#include "kit/ordered_json.h"

#include <QString>
#include <QVariantList>

// Holds one cached row as plain values, which fromValues() fills from a query's result and
// equality compares field by field.
struct CachedBody {
    QString id;
    QString accountId;
    qint64 consultedAtMs = 0;
    QString payload;

    static const SqlTable &table();
    static CachedBody fromValues(const QVariantList &values);
    kit::OrderedJson toJson() const;
    QString toString() const;
    bool operator==(const CachedBody &) const = default;
};

// A new field joins operator== by itself, but this hash lists its fields by hand.
size_t qHash(const CachedBody &row, size_t seed = 0);
