/*
 * Turns table descriptions and column values into SQL with bound arguments, and awaits it on the
 * executor's worker thread. The builders touch no shared state and can be used alone to fill a
 * batch. Single statements go through execute(), grouped ones through batch(), and both turn an
 * error text in the result into an exception for the awaiting caller.
 */
#include "core/storage/local_database.h"

#include "kit/server_writes.h"

#include "core/storage/connection/open_executor.h"

#include <QSqlDatabase>

LocalDatabase::LocalDatabase(std::shared_ptr<DatabaseExecutor> executor) : executor_(std::move(executor))
{
    // Queued on the worker ahead of any statement sent through this object, so the schema is
    // migrated before the first one runs. The executor must not be null.
    executor_->setSetup([](QSqlDatabase &db) { return LocalDatabaseSchema::migrate(db); });
}

std::shared_ptr<LocalDatabase> LocalDatabase::open(DatabaseExecutor::FolderProvider folder)
{
    return std::make_shared<LocalDatabase>(openExecutor(std::move(folder)));
}

SqlStatement LocalDatabase::selectStatement(const SqlTable &table, const SqlQuery &query)
{
    SqlStatement s;
    // Columns are named in the table's order because the row types' fromValues() decode by
    // position.
    s.sql = QStringLiteral("SELECT %1 FROM %2").arg(table.columns.join(QStringLiteral(", ")), table.name);
    if (!query.where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + query.where;
    if (!query.orderBy.isEmpty())
        s.sql += QStringLiteral(" ORDER BY ") + query.orderBy;
    // A limit of 0 is kept and yields no rows; only a negative one drops the clause.
    if (query.limit >= 0)
        s.sql += QStringLiteral(" LIMIT %1").arg(query.limit);
    s.binds = query.binds;
    return s;
}

SqlStatement LocalDatabase::insertStatement(const SqlTable &table, const SqlColumnValues &values,
                                            InsertMode mode)
{
    QStringList names;
    SqlStatement s;
    // Names and values are collected in one pass, so the nth placeholder belongs to the nth name.
    for (const auto &[name, value] : values) {
        names << name;
        s.binds << value;
    }
    // Checked before any SQL is built, so the error names the table and column and nothing reaches
    // the worker.
    for (const QString &required : table.requiredColumns) {
        if (!names.contains(required))
            throw LocalDatabaseError(
                QStringLiteral("%1: the column %2 is required for an insert").arg(table.name, required));
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), names.size());
    // For the columns id and payload in plain mode this ends in (id, payload) VALUES (?, ?).
    s.sql = QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                .arg(mode == InsertMode::replace ? QStringLiteral("INSERT OR REPLACE")
                                                 : QStringLiteral("INSERT"),
                     table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return s;
}

SqlStatement LocalDatabase::updateStatement(const SqlTable &table, const SqlColumnValues &values,
                                            const QString &where, const QVariantList &binds)
{
    // A companion with no field set gives an empty list, and SET without an assignment is not
    // valid SQL.
    if (values.isEmpty())
        throw LocalDatabaseError(QStringLiteral("%1: an update needs at least one column").arg(table.name));
    SqlStatement s;
    QStringList sets;
    for (const auto &[name, value] : values) {
        sets << name + QStringLiteral(" = ?");
        s.binds << value;
    }
    s.sql = QStringLiteral("UPDATE %1 SET %2").arg(table.name, sets.join(QStringLiteral(", ")));
    // Without a clause the update applies to every row of the table.
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where;
    // Placeholders are bound by position and SET precedes WHERE, so the clause's values must come
    // last. With two columns set and one condition, positions 0 and 1 are the new values and 2 is
    // the condition.
    s.binds << binds;
    return s;
}

SqlStatement LocalDatabase::deleteStatement(const SqlTable &table, const QString &where,
                                            const QVariantList &binds)
{
    SqlStatement s;
    s.sql = QStringLiteral("DELETE FROM ") + table.name;
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where;
    s.binds = binds;
    return s;
}

QCoro::Task<SqlResult> LocalDatabase::execute(SqlStatement statement)
{
    QList<SqlStatement> statements{std::move(statement)};
    // The work goes on with the origin it had: a dialog's save that reads the cache first.
    SqlResult result = co_await kit::carried(
        executor_->run(std::move(statements), DatabaseExecutor::Grouping::eachAlone));
    if (!result.ok())
        throw LocalDatabaseError(result.error);
    co_return result;
}

QCoro::Task<> LocalDatabase::batch(QList<SqlStatement> statements)
{
    // An empty batch succeeds without reaching the executor, so it does not open the file either.
    if (statements.isEmpty())
        co_return;
    const SqlResult result = co_await kit::carried(
        executor_->run(std::move(statements), DatabaseExecutor::Grouping::oneTransaction));
    // The worker has already attempted the rollback when the error text arrives here.
    if (!result.ok())
        throw LocalDatabaseError(result.error);
}

QCoro::Task<SqlResult> LocalDatabase::customStatement(QString sql, QVariantList binds)
{
    SqlStatement statement{std::move(sql), std::move(binds)};
    // Shares the path of the built statements: no explicit transaction, the same exception on
    // failure, and rows returned undecoded.
    co_return co_await execute(std::move(statement));
}
