/*
 * Runs the server's SQL over one SQLite connection and turns failed statements into exceptions.
 * The query helpers all go through exec(), and the list of declared tables drives clearing and
 * copying. Transactions nest by a depth counter: only the outermost Guard begins, commits or rolls
 * back, and its destructor then runs or drops the work queued by afterCommit(). The counter and
 * the queue belong to the connection and have no lock.
 */
#include "database.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlRecord>

#include <stdexcept>
#include <utility>

namespace localsuite {

namespace {
// Qt keeps connections in a global registry by name, so each Database needs a name of its own.
QAtomicInteger<int> connectionCounter;
}

Database::Database(const QString &path)
    : connectionName_(QStringLiteral("localsuite-%1").arg(connectionCounter.fetchAndAddRelaxed(1) + 1))
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!db_.open())
        throw std::runtime_error("localsuite: cannot open the database: "
                                 + db_.lastError().text().toStdString());
    // SQLite leaves foreign keys off by default and the setting belongs to the connection, so it
    // is made at each opening.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!path.isEmpty())
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"));
}

Database::~Database()
{
    db_.close();
    // The handle must be released before removeDatabase(), which otherwise warns that the
    // connection is still in use.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void Database::addTable(const QString &name, const QString &columns)
{
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, columns));
    if (!tables_.contains(name))
        tables_.append(name);
}

void Database::clearAll()
{
    transaction([&] {
        // Children are declared after their parents: empty them first.
        for (auto it = tables_.crbegin(); it != tables_.crend(); ++it)
            exec(QStringLiteral("DELETE FROM %1").arg(*it));
        exec(QStringLiteral("DELETE FROM counters"));
    });
}

void Database::saveCopy(const QString &path)
{
    exec(QStringLiteral("VACUUM INTO ?"), {path});
}

// The tables must be empty, as a row with an existing key makes the whole copy roll back. SELECT *
// pairs columns by position, so both files need the same column order.
void Database::loadCopy(const QString &path)
{
    exec(QStringLiteral("ATTACH DATABASE ? AS copied"), {path});
    try {
        transaction([&] {
            // Parents first, as they were declared, so that every reference finds its row.
            for (const QString &table : std::as_const(tables_))
                exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM copied.%1").arg(table));
            exec(QStringLiteral("INSERT INTO main.counters SELECT * FROM copied.counters"));
        });
    } catch (...) {
        // The transaction has already rolled back here, as SQLite refuses to detach inside one.
        // Detaching frees the name for the next call.
        exec(QStringLiteral("DETACH DATABASE copied"));
        throw;
    }
    exec(QStringLiteral("DETACH DATABASE copied"));
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(db_);
    if (!query.prepare(sql))
        throw std::runtime_error("localsuite SQL: " + query.lastError().text().toStdString() + " in "
                                 + sql.toStdString());
    for (const QVariant &b : binds)
        query.addBindValue(b);
    if (!query.exec())
        throw std::runtime_error("localsuite SQL: " + query.lastError().text().toStdString() + " in "
                                 + sql.toStdString());
    return query;
}

QList<QVariantMap> Database::all(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query = exec(sql, binds);
    QList<QVariantMap> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        rows.append(row);
    }
    return rows;
}

std::optional<QVariantMap> Database::one(const QString &sql, const QVariantList &binds)
{
    const QList<QVariantMap> rows = all(sql, binds);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// No row gives an invalid QVariant, while a stored NULL gives a valid but null one.
QVariant Database::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query = exec(sql, binds);
    return query.next() ? query.value(0) : QVariant();
}

// The first call inserts 1 and later ones add 1. Inside an outer transaction that rolls back, the
// number is given back and will be handed out again.
qint64 Database::nextValue(const QString &counter)
{
    return transaction([&] {
        exec(QStringLiteral("INSERT INTO counters (name, value) VALUES (?, 1) "
                            "ON CONFLICT(name) DO UPDATE SET value = value + 1"),
             {counter});
        return scalar(QStringLiteral("SELECT value FROM counters WHERE name = ?"), {counter}).toLongLong();
    });
}

void Database::afterCommit(std::function<void()> fn)
{
    if (depth_ == 0)
        fn();
    else
        afterCommit_.append(std::move(fn));
}

Database::Guard::Guard(Database &db) : db_(db)
{
    outer_ = db_.depth_ == 0;
    if (outer_ && !db_.db_.transaction())
        throw std::runtime_error("localsuite: cannot start a transaction");
    // Counted only once the transaction has begun: a constructor that throws gets no destructor
    // call to undo it.
    ++db_.depth_;
}

Database::Guard::~Guard()
{
    // Lowered first, so that queued work calling afterCommit() runs at once.
    --db_.depth_;
    if (!outer_)
        return;
    if (!done_) {
        db_.db_.rollback();
        db_.afterCommit_.clear();
        return;
    }
    // Outside the transaction now: the work may open transactions of its own.
    const QList<std::function<void()>> pending = std::exchange(db_.afterCommit_, {});
    for (const auto &fn : pending) {
        // An exception leaving a destructor would end the program, and the commit already stands,
        // so a failure is only logged.
        try {
            fn();
        } catch (const std::exception &e) {
            qWarning("localsuite: apres validation : %s", e.what());
        }
    }
}

// An inner guard does nothing, as there are no savepoints: its changes stand or fall with the
// outer transaction. If the commit fails, done_ stays false and the destructor rolls back.
void Database::Guard::commit()
{
    if (!outer_)
        return;
    if (!db_.db_.commit())
        throw std::runtime_error("localsuite: cannot commit: " + db_.db_.lastError().text().toStdString());
    done_ = true;
}

} // namespace localsuite
