// Reads the values of one result row in column order, failing on a NULL in a column that
// must hold a value.
#pragma once

#include "core/storage/sql_table.h"

#include <QVariantList>

#include <optional>

class RowReader {
public:
    RowReader(const SqlTable &table, const QVariantList &values);

    QString text();
    qint64 integer();
    std::optional<QString> optionalText();

private:
    enum class IfNull { fail, accept };
    const QVariant &next(IfNull ifNull);

    const SqlTable &table_;
    const QVariantList &values_;
    qsizetype index_ = 0;
};
