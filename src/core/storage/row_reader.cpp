/*
 * Walks the values of a row with one shared index, which each read moves on by a column. Checking
 * the number of values first keeps that index in range for one read per column.
 */
#include "core/storage/row_reader.h"

#include "core/storage/local_database_error.h"

// The table and the values are kept by reference, so both must outlive the reader.
RowReader::RowReader(const SqlTable &table, const QVariantList &values) : table_(table), values_(values)
{
    if (values.size() != table.columns.size())
        throw LocalDatabaseError(QStringLiteral("%1: expected %2 columns, got %3")
                                     .arg(table.name)
                                     .arg(table.columns.size())
                                     .arg(values.size()));
}

const QVariant &RowReader::next(IfNull ifNull)
{
    const QVariant &value = values_.at(index_);
    // Checked before the index moves, so the error names the column at fault.
    if (ifNull == IfNull::fail && value.isNull())
        throw LocalDatabaseError(QStringLiteral("%1.%2 is NULL").arg(table_.name, table_.columns.at(index_)));
    ++index_;
    return value;
}

QString RowReader::text()
{
    return next(IfNull::fail).toString();
}

qint64 RowReader::integer()
{
    return next(IfNull::fail).toLongLong();
}

std::optional<QString> RowReader::optionalText()
{
    const QVariant &value = next(IfNull::accept);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}
