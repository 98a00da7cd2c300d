// The server's SQLite store. Modules declare their tables here; a reset empties every
// declared table. A failed statement throws (the request then answers 500).
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace localsuite {

class Database {
public:
    // An empty path opens a private in-memory database.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // CREATE TABLE IF NOT EXISTS name (columns); remembered for clearAll().
    void addTable(const QString &name, const QString &columns);
    // Empties every declared table and the id counters.
    void clearAll();

    // The declared tables, in the order they were declared (parents first).
    const QStringList &tables() const { return tables_; }
    // Writes the whole database to a new file at `path` (outside any transaction).
    void saveCopy(const QString &path);
    // Fills the declared tables and the counters with the rows of a file written by
    // saveCopy() from a database that declared the same tables in the same order.
    void loadCopy(const QString &path);

    // Always bind outside values; never paste them into the SQL text.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // Rows as column name -> value.
    QList<QVariantMap> all(const QString &sql, const QVariantList &binds = {});
    std::optional<QVariantMap> one(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

    // The next value of a named counter (1, 2, ...), kept in the database.
    qint64 nextValue(const QString &counter);

    // Runs fn in one transaction (nested calls join the outer one); rolls back on a throw.
    template<typename Fn>
    auto transaction(Fn &&fn) -> decltype(fn())
    {
        Guard guard(*this);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            guard.commit();
        } else {
            auto result = fn();
            guard.commit();
            return result;
        }
    }

    // Runs fn once the outer transaction commits, at once when none is open; a rollback
    // drops it. Side effects seen outside the store (realtime events) go through here, so
    // a change that is undone is never announced.
    void afterCommit(std::function<void()> fn);

    QSqlDatabase &connection() { return db_; }

private:
    class Guard {
    public:
        explicit Guard(Database &db);
        ~Guard();
        void commit();

    private:
        Database &db_;
        bool outer_ = false;
        bool done_ = false;
    };

    QString connectionName_;
    QSqlDatabase db_;
    QStringList tables_;
    int depth_ = 0;
    QList<std::function<void()>> afterCommit_;
};

} // namespace localsuite
