/*
 * Describes each table of the local SQLite database once, as a function-local static, and brings
 * an opened file to the current version. The getters return references to these shared
 * descriptions, so the pointers gathered by allTables stay valid while the program runs. migrate
 * reads user_version, collects the statements the file still needs from the same descriptions, and
 * runs them in one transaction. It must succeed before other code relies on the newer tables.
 */
#include "core/storage/local_database_schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// id alone is the primary key, so a message has one row here whatever its folder: a replacing
// insert under another folder moves it there.
const SqlTable &LocalDatabaseSchema::cachedSummaries()
{
    static const SqlTable table{QStringLiteral("cached_summaries"),
                                {QStringLiteral("id"), QStringLiteral("account_id"),
                                 QStringLiteral("folder_id"), QStringLiteral("received_at_ms"),
                                 QStringLiteral("cached_at_ms"), QStringLiteral("payload")},
                                {QStringLiteral("id"), QStringLiteral("account_id"),
                                 QStringLiteral("folder_id"), QStringLiteral("received_at_ms"),
                                 QStringLiteral("cached_at_ms"), QStringLiteral("payload")},
                                QStringLiteral(
                                    "CREATE TABLE IF NOT EXISTS cached_summaries ("
                                    "id TEXT NOT NULL, account_id TEXT NOT NULL, folder_id TEXT NOT NULL, "
                                    "received_at_ms INTEGER NOT NULL, cached_at_ms INTEGER NOT NULL, "
                                    "payload TEXT NOT NULL, PRIMARY KEY (id))")};
    return table;
}

const SqlTable &LocalDatabaseSchema::cachedBodies()
{
    static const SqlTable
        table{QStringLiteral("cached_bodies"),
              {QStringLiteral("id"), QStringLiteral("account_id"), QStringLiteral("consulted_at_ms"),
               QStringLiteral("payload")},
              {QStringLiteral("id"), QStringLiteral("account_id"), QStringLiteral("consulted_at_ms"),
               QStringLiteral("payload")},
              QStringLiteral("CREATE TABLE IF NOT EXISTS cached_bodies ("
                             "id TEXT NOT NULL, account_id TEXT NOT NULL, "
                             "consulted_at_ms INTEGER NOT NULL, payload TEXT NOT NULL, PRIMARY KEY (id))")};
    return table;
}

// The second column list leaves out last_error and attempts, which a new row may omit: one is
// nullable, the other defaults to 0. The table must keep SQLite's implicit rowid, because the
// outbox queries order by it within one millisecond.
const SqlTable &LocalDatabaseSchema::outboxMessages()
{
    static const SqlTable
        table{QStringLiteral("outbox_messages"),
              {QStringLiteral("id"), QStringLiteral("account_id"), QStringLiteral("idempotency_key"),
               QStringLiteral("payload"), QStringLiteral("created_at_ms"), QStringLiteral("status"),
               QStringLiteral("last_error"), QStringLiteral("attempts")},
              {QStringLiteral("id"), QStringLiteral("account_id"), QStringLiteral("idempotency_key"),
               QStringLiteral("payload"), QStringLiteral("created_at_ms"), QStringLiteral("status")},
              QStringLiteral("CREATE TABLE IF NOT EXISTS outbox_messages ("
                             "id TEXT NOT NULL, account_id TEXT NOT NULL, idempotency_key TEXT NOT NULL, "
                             "payload TEXT NOT NULL, created_at_ms INTEGER NOT NULL, status TEXT NOT NULL, "
                             "last_error TEXT NULL, attempts INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (id))")};
    return table;
}

// The key pairs message_id with kind, so a message can wait with changes of several kinds but
// never with two of the same. The implicit rowid matters here too: it is part of the replay order
// and identifies a recording.
const SqlTable &LocalDatabaseSchema::desiredStates()
{
    static const SqlTable table{QStringLiteral("desired_states"),
                                {QStringLiteral("message_id"), QStringLiteral("kind"),
                                 QStringLiteral("account_id"), QStringLiteral("value"),
                                 QStringLiteral("updated_at_ms"), QStringLiteral("attempts")},
                                {QStringLiteral("message_id"), QStringLiteral("kind"),
                                 QStringLiteral("account_id"), QStringLiteral("value"),
                                 QStringLiteral("updated_at_ms")},
                                QStringLiteral(
                                    "CREATE TABLE IF NOT EXISTS desired_states ("
                                    "message_id TEXT NOT NULL, kind TEXT NOT NULL, account_id TEXT NOT NULL, "
                                    "value TEXT NOT NULL, updated_at_ms INTEGER NOT NULL, "
                                    "attempts INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (message_id, kind))")};
    return table;
}

const SqlTable &LocalDatabaseSchema::cachedAccounts()
{
    static const SqlTable table{QStringLiteral("cached_accounts"),
                                {QStringLiteral("id"), QStringLiteral("cached_at_ms"),
                                 QStringLiteral("payload")},
                                {QStringLiteral("id"), QStringLiteral("cached_at_ms"),
                                 QStringLiteral("payload")},
                                QStringLiteral("CREATE TABLE IF NOT EXISTS cached_accounts ("
                                               "id TEXT NOT NULL, cached_at_ms INTEGER NOT NULL, "
                                               "payload TEXT NOT NULL, PRIMARY KEY (id))")};
    return table;
}

QList<const SqlTable *> LocalDatabaseSchema::allTables()
{
    return {&cachedSummaries(), &cachedBodies(), &outboxMessages(), &desiredStates(), &cachedAccounts()};
}

// The first index serves a folder read newest first, the second the trim of an account's bodies.
// The last two give the queue orders, including the rowid tie-break, since SQLite ends every index
// entry with the rowid.
const QStringList &LocalDatabaseSchema::indexStatements()
{
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cached_summaries_folder ON cached_summaries "
                       "(account_id, folder_id, received_at_ms DESC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cached_bodies_account ON cached_bodies "
                       "(account_id, consulted_at_ms DESC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_created ON outbox_messages (created_at_ms)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_desired_states_updated ON desired_states "
                       "(updated_at_ms)"),
    };
    return statements;
}

QString LocalDatabaseSchema::migrate(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A newly created SQLite file reports 0, which selects the full creation below.
    if (!query.exec(QStringLiteral("PRAGMA user_version;")) || !query.next())
        return query.lastError().text();
    const int from = query.value(0).toInt();
    // Ends the read, so that no open statement is left on the connection when the transaction
    // starts.
    query.finish();
    // A current file skips every step, indexes included, so a new table or index reaches existing
    // files only when version is raised. A column added to a CREATE statement needs its own step,
    // because IF NOT EXISTS passes over a table already there.
    if (from == version)
        return {};

    QStringList steps;
    if (from == 0) {
        for (const SqlTable *table : allTables())
            steps << table->createStatement;
    } else {
        // The tests accumulate: a file at 1 gets all three tables, one at 2 gets desired_states
        // and cached_accounts, one at 3 only cached_accounts.
        if (from < 2)
            steps << outboxMessages().createStatement;
        if (from < 3)
            steps << desiredStates().createStatement;
        if (from < 4)
            steps << cachedAccounts().createStatement;
    }
    // Indexes come after the tables they name, or their creation would fail.
    steps << indexStatements();
    steps << QStringLiteral("PRAGMA user_version = %1;").arg(version);

    if (!db.transaction())
        return db.lastError().text();
    for (const QString &sql : steps) {
        if (!query.exec(sql)) {
            // Copied first, because finish and rollback may replace the error being reported.
            const QString error = query.lastError().text();
            query.finish();
            db.rollback();
            return error;
        }
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        return error;
    }
    return {};
}
