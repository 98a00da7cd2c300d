// The application's one local SQLite database: cached summaries and bodies, the outbox
// and the queue of offline changes. It holds no rules of its own beyond its schema; the
// stores decide what the tables hold. Every statement runs on the executor's worker
// thread; a failure comes back as a LocalDatabaseError thrown from the awaited task.
#pragma once

#include "core/storage/connection/database_executor.h"
#include "core/storage/local_database_error.h"
#include "core/storage/local_database_schema.h"
#include "core/storage/sql_table.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>
#include <optional>

// What a select reads: a where-clause with "?" placeholders and their values, ordering
// terms and a row limit (negative: none). The clause and the terms are the program's own
// text; outside values only ever travel as bound values.
struct SqlQuery {
    QString where;
    QVariantList binds;
    QString orderBy;
    int limit = -1;
};

class LocalDatabase {
public:
    enum class InsertMode { plain, replace };

    static constexpr int schemaVersion = LocalDatabaseSchema::version;

    explicit LocalDatabase(std::shared_ptr<DatabaseExecutor> executor);

    // The database on "rezadazed_cache.sqlite" in the application data folder (or in the
    // folder `folder` gives). No file is touched until the first statement.
    static std::shared_ptr<LocalDatabase> open(DatabaseExecutor::FolderProvider folder = {});

    static const SqlTable &cachedSummaries() { return LocalDatabaseSchema::cachedSummaries(); }
    static const SqlTable &cachedBodies() { return LocalDatabaseSchema::cachedBodies(); }
    static const SqlTable &outboxMessages() { return LocalDatabaseSchema::outboxMessages(); }
    static const SqlTable &desiredStates() { return LocalDatabaseSchema::desiredStates(); }
    static QList<const SqlTable *> allSchemaEntities() { return LocalDatabaseSchema::allTables(); }

    // Statement builders (pure); the insert one fails when a required column is absent.
    static SqlStatement selectStatement(const SqlTable &table, const SqlQuery &query);
    static SqlStatement insertStatement(const SqlTable &table, const SqlColumnValues &values, InsertMode mode);
    static SqlStatement updateStatement(const SqlTable &table, const SqlColumnValues &values,
                                        const QString &where, const QVariantList &binds);
    static SqlStatement deleteStatement(const SqlTable &table, const QString &where = {},
                                        const QVariantList &binds = {});

    template<class Companion>
    static SqlStatement insertStatement(const Companion &values, InsertMode mode = InsertMode::plain)
    {
        return insertStatement(Companion::table(), values.values(), mode);
    }

    template<class Row>
    QCoro::Task<QList<Row>> select(SqlQuery query)
    {
        const SqlResult result = co_await execute(selectStatement(Row::table(), query));
        QList<Row> rows;
        rows.reserve(result.rows.size());
        for (const QVariantList &values : result.rows)
            rows.append(Row::fromValues(values));
        co_return rows;
    }

    // The raw values of the selected rows, for callers that decode row by row and skip
    // the rows they cannot read.
    template<class Row>
    QCoro::Task<QList<QVariantList>> selectValues(SqlQuery query)
    {
        SqlResult result = co_await execute(selectStatement(Row::table(), query));
        co_return std::move(result.rows);
    }

    template<class Row>
    QCoro::Task<QList<Row>> getAll()
    {
        SqlQuery everything;
        co_return co_await select<Row>(std::move(everything));
    }

    // The one row matched, or nothing; more than one row is a failure.
    template<class Row>
    QCoro::Task<std::optional<Row>> getSingleOrNull(SqlQuery query)
    {
        const QList<Row> rows = co_await select<Row>(std::move(query));
        if (rows.size() > 1)
            throw LocalDatabaseError(QStringLiteral("%1: more than one row").arg(Row::table().name));
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return rows.first();
    }

    template<class Companion>
    QCoro::Task<> insert(Companion values, InsertMode mode = InsertMode::plain)
    {
        co_await execute(insertStatement(values, mode));
    }

    // Updates the rows matched by the where-clause with the present columns; returns the
    // number of rows changed.
    template<class Companion>
    QCoro::Task<qint64> update(Companion values, QString where, QVariantList binds)
    {
        const SqlResult result = co_await execute(
            updateStatement(Companion::table(), values.values(), where, binds));
        co_return result.rowsAffected;
    }

    // Deletes the rows matched (all rows without a clause); returns how many went.
    template<class Row>
    QCoro::Task<qint64> remove(QString where = {}, QVariantList binds = {})
    {
        const SqlResult result = co_await execute(deleteStatement(Row::table(), where, binds));
        co_return result.rowsAffected;
    }

    // Runs the statements in one transaction: all of them or none.
    QCoro::Task<> batch(QList<SqlStatement> statements);
    QCoro::Task<SqlResult> customStatement(QString sql, QVariantList binds = {});

private:
    QCoro::Task<SqlResult> execute(SqlStatement statement);

    std::shared_ptr<DatabaseExecutor> executor_;
};
