// The local database: lazy opening, creation and migration of the schema, the typed
// access layer and the row types.
#include "core/storage/cached_summaries_companion.h"
#include "core/storage/desired_states_companion.h"
#include "core/storage/local_database.h"
#include "core/storage/outbox_messages_companion.h"
#include "support/storage_test_support.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The tests join this name to the folder they hand to LocalDatabase::open, so it has to equal the
// file name that class uses. SQLite creates a missing file on opening, so with another name
// RawFile would quietly inspect a new, empty database.
const QString kFile = QStringLiteral("rezadazed_cache.sqlite");

// A direct connection to a database file, for building old files and inspecting results
// outside the class under test.
class RawFile {
public:
    // Qt keeps connections in a registry keyed by name, and adding one under a name in use
    // replaces the earlier one. The counter gives raw-1, raw-2 and so on, so two instances never
    // share a connection.
    explicit RawFile(const QString &path) : name_(QStringLiteral("raw-%1").arg(++counter()))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        // A helper that cannot do its work aborts the whole run, so a broken setup is not taken
        // for a wrong result of the class under test.
        if (!db_.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawFile()
    {
        db_.close();
        // QSqlDatabase::removeDatabase wants no handle left that refers to the connection. The
        // order is therefore to close, then empty the member, then remove by name.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    void exec(const QString &sql)
    {
        QSqlQuery q(db_);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Gives the first column of the first row. A failing statement or an empty result gives an
    // invalid QVariant, which toInt turns into 0 and toString into an empty text, so the caller's
    // comparison has to be with something else to notice.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(db_);
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // Names beginning with sqlite_ are SQLite's own, such as the automatic indexes behind text
    // primary keys, and would spoil the comparison with kAllIndexes. The sorting lets callers
    // compare the list as it comes.
    QStringList names(const QString &type)
    {
        QStringList out;
        QSqlQuery q(db_);
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' AND name NOT LIKE 'sqlite_%' "
                              "ORDER BY name")
                   .arg(type));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    static int &counter()
    {
        static int c = 0;
        return c;
    }
    QString name_;
    QSqlDatabase db_;
};

// Kept in alphabetical order, because names() sorts and comparing two QStringLists is sensitive to
// order. A new table has to be added at its sorted place, and a new index likewise in the list
// below.
const QStringList kAllTables{QStringLiteral("cached_accounts"), QStringLiteral("cached_bodies"),
                             QStringLiteral("cached_summaries"), QStringLiteral("desired_states"),
                             QStringLiteral("outbox_messages")};
const QStringList kAllIndexes{QStringLiteral("idx_cached_bodies_account"),
                              QStringLiteral("idx_cached_summaries_folder"),
                              QStringLiteral("idx_desired_states_updated"),
                              QStringLiteral("idx_outbox_created")};

// Gives only the columns an insert requires and leaves attempts and lastError absent, so the
// table's defaults apply. The key is derived from the id, outbox-1 giving key-outbox-1, so rows
// with different ids also have different keys.
OutboxMessagesCompanion outboxRow(const QString &id, qint64 createdAtMs = 1000)
{
    return OutboxMessagesCompanion::insert(id, QStringLiteral("acc-1"), QStringLiteral("key-") + id,
                                           QStringLiteral("{}"), createdAtMs, QStringLiteral("PENDING"));
}

} // namespace

// The tests that need a database open one over a temporary folder of their own and wait for each
// task with awaitResult, or with failureOf where a failure is expected; failureOf gives an empty
// text on success. Where the file itself is inspected, the database mostly lives in an inner
// block, so it is let go before RawFile opens the same path.
class LocalDatabaseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildingTouchesNoFile();
    void newFileGetsSchemaInFreshFolder();
    void folderAndFilesAreTheOwnersAlone();
    void migratesOldFiles_data();
    void migratesOldFiles();
    void failedMigrationLeavesFileAsItWas();
    void unreachableFolderFailsEachStatement();
    void insertTakesDefaultsAndChecksRequiredColumns();
    void primaryKeyConflictAndReplace();
    void updateAndDeleteWithWhereClause();
    void batchIsAllOrNothing();
    void getSingleOrNull();
    void nullInRequiredColumnFailsRead();
    void rowAndValueSetForms();
};

void LocalDatabaseTest::buildingTouchesNoFile()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("support"));
    // Atomic because the folder callback need not run on the thread of the test.
    std::atomic<int> asked{0};
    {
        auto db = LocalDatabase::open([&] {
            ++asked;
            return folder;
        });
        // Gives an opening started in the background time to show itself. Without the wait, the
        // two checks below could pass merely by being early.
        QTest::qWait(20);
        QCOMPARE(asked.load(), 0);
        QVERIFY(!QFileInfo::exists(folder));
        // The first read brings about the opening and the second has to reuse it. That is why the
        // count below must be 1 and not 2, even after the database object is gone.
        awaitResult(db->getAll<CachedSummary>());
        awaitResult(db->getAll<CachedSummary>());
    }
    QCOMPARE(asked.load(), 1);
    QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + kFile));
}

void LocalDatabaseTest::newFileGetsSchemaInFreshFolder()
{
    QTemporaryDir dir;
    // None of the three levels exists, so the opening has to create the whole path and not just
    // the last folder.
    const QString folder = dir.filePath(QStringLiteral("a/b/c"));
    {
        auto db = LocalDatabase::open([folder] { return folder; });
        // The opening is lazy, so without a first statement there would be no file to inspect
        // below.
        QCOMPARE(awaitResult(db->getAll<DesiredStateRow>()).size(), 0);
    }
    RawFile raw(folder + QLatin1Char('/') + kFile);
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), LocalDatabaseSchema::version);
    QCOMPARE(raw.names(QStringLiteral("table")), kAllTables);
    QCOMPARE(raw.names(QStringLiteral("index")), kAllIndexes);
    // SQLite records WAL mode in the database file itself, so this separate connection sees it.
    // Most other journal modes belong to one connection and would not show up here.
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

// Files left by earlier versions, made here with the statements of those versions.
// Version 0 is a file whose creation was interrupted before the version was written.
// Cached mail bodies are for the user alone: folder 0700, the file and SQLite's companions
// 0600, a file left readable by an earlier version included.
void LocalDatabaseTest::folderAndFilesAreTheOwnersAlone()
{
#ifdef Q_OS_WIN
    QSKIP("file modes are a matter for POSIX systems");
#else
    const auto mode = [](const QString &path) {
        struct stat info {};
        // The mask keeps the permission bits and drops the file type: 0100600 & 0777 is 0600. A
        // missing path gives -1, so an absent file fails the comparison instead of slipping
        // through.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("support"));
    const QString file = folder + QLatin1Char('/') + kFile;
    // The passes build on each other. The first creates the folder and file, the second widens
    // their modes to 0755 and 0644 and opens them again, so the order false, true matters.
    for (const bool leftOpenByOlderVersion : {false, true}) {
        if (leftOpenByOlderVersion) {
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }
        auto db = LocalDatabase::open([folder] { return folder; });
        // A write makes SQLite create the -wal and -shm files, and it removes them when the last
        // connection closes. The modes are therefore checked while db is still open. The ids
        // differ because both passes write to the same file and id is the primary key.
        awaitResult(db->insert(
            outboxRow(leftOpenByOlderVersion ? QStringLiteral("outbox-2") : QStringLiteral("outbox-1"))));
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(file + QStringLiteral("-wal")), 0600);
        QCOMPARE(mode(file + QStringLiteral("-shm")), 0600);
    }
#endif
}

// Each row describes an old file: the number written to user_version, the tables it already has,
// and whether one of the indexes exists. The number and the tables may disagree, as after an
// interrupted creation or upgrade.
void LocalDatabaseTest::migratesOldFiles_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<bool>("withIndexes");

    QTest::newRow("0, interrupted creation") << 0 << QStringList{QStringLiteral("cached_summaries")} << false;
    QTest::newRow("1, cache tables") << 1
                                     << QStringList{QStringLiteral("cached_summaries"),
                                                    QStringLiteral("cached_bodies")}
                                     << true;
    // The file still says 1 but already has the outbox table. The upgrade has to accept the
    // leftover table and keep its row, where a plain CREATE TABLE would fail.
    QTest::newRow("1, outbox of an interrupted upgrade")
        << 1
        << QStringList{QStringLiteral("cached_summaries"), QStringLiteral("cached_bodies"),
                       QStringLiteral("outbox_messages")}
        << false;
    QTest::newRow("2, with outbox") << 2
                                    << QStringList{QStringLiteral("cached_summaries"),
                                                   QStringLiteral("cached_bodies"),
                                                   QStringLiteral("outbox_messages")}
                                    << false;
    QTest::newRow("3, with the queue of offline changes")
        << 3
        << QStringList{QStringLiteral("cached_summaries"), QStringLiteral("cached_bodies"),
                       QStringLiteral("outbox_messages"), QStringLiteral("desired_states")}
        << true;
    // This file too must end at LocalDatabaseSchema::version with its rows kept, although it
    // starts from a number the other rows do not reach.
    QTest::newRow("5, newer file") << 5 << kAllTables << false;
}

void LocalDatabaseTest::migratesOldFiles()
{
    QFETCH(int, version);
    QFETCH(QStringList, tables);
    QFETCH(bool, withIndexes);

    QTemporaryDir dir;
    const QString path = dir.filePath(kFile);
    {
        RawFile raw(path);
        // The entities are walked in the order of the schema and filtered by name, so the list in
        // the data row only selects tables and its order has no effect.
        for (const SqlTable *table : LocalDatabase::allSchemaEntities()) {
            if (tables.contains(table->name))
                raw.exec(table->createStatement);
        }
        // Only the first index is made. The migration then meets one index that exists and others
        // that do not, and the final check wants all four.
        if (withIndexes)
            raw.exec(LocalDatabaseSchema::indexStatements().first());
        // No columns are named, so SQLite needs exactly as many values as the table has columns,
        // in their order. A column added to cached_summaries breaks this statement.
        raw.exec(
            QStringLiteral("INSERT INTO cached_summaries VALUES ('m-old', 'acc-1', 'INBOX', 5, 6, '{}')"));
        if (tables.contains(QStringLiteral("outbox_messages")))
            raw.exec(
                QStringLiteral("INSERT INTO outbox_messages (id, account_id, idempotency_key, payload, "
                               "created_at_ms, status, attempts) VALUES ('outbox-k', 'acc-1', 'k', '{}', "
                               "7, 'FAILED', 2)"));
        raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    {
        auto db = LocalDatabase::open([&] { return dir.path(); });
        // This read triggers the migration. Comparing the whole row shows that the old data came
        // through unchanged, not merely that a row is left.
        const QList<CachedSummary> rows = awaitResult(db->getAll<CachedSummary>());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (CachedSummary{QStringLiteral("m-old"), QStringLiteral("acc-1"),
                                              QStringLiteral("INBOX"), 5, 6, QStringLiteral("{}")}));
        const QList<OutboxMessageRow> outbox = awaitResult(db->getAll<OutboxMessageRow>());
        // A file without an outbox gets an empty table, one with an outbox keeps its single row.
        // The stored count of 2 differs from the default of 0, so a row rebuilt from defaults
        // would be noticed.
        QCOMPARE(outbox.size(), tables.contains(QStringLiteral("outbox_messages")) ? 1 : 0);
        if (!outbox.isEmpty())
            QCOMPARE(outbox.first().attempts, 2);
        // The new table is usable.
        awaitResult(
            db->insert(DesiredStatesCompanion::insert(QStringLiteral("m-old"), QStringLiteral("READ"),
                                                      QStringLiteral("acc-1"), QStringLiteral("true"), 9)));
    }
    RawFile raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), LocalDatabaseSchema::version);
    QCOMPARE(raw.names(QStringLiteral("table")), kAllTables);
    QCOMPARE(raw.names(QStringLiteral("index")), kAllIndexes);
}

// One step failing (here an outbox table of a broken build, without the column its index
// needs) rolls back the whole migration: no half-made table, the version unchanged, and
// the next opening tries again.
void LocalDatabaseTest::failedMigrationLeavesFileAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kFile);
    {
        RawFile raw(path);
        raw.exec(LocalDatabaseSchema::cachedSummaries().createStatement);
        raw.exec(LocalDatabaseSchema::cachedBodies().createStatement);
        raw.exec(QStringLiteral("CREATE TABLE outbox_messages (id TEXT NOT NULL PRIMARY KEY)"));
        raw.exec(QStringLiteral("PRAGMA user_version = 2"));
    }
    {
        auto db = LocalDatabase::open([&] { return dir.path(); });
        QVERIFY(!failureOf(db->getAll<CachedSummary>()).isEmpty());
        // Asked twice on purpose: after a failed opening, the next statement must fail as well and
        // not answer with an empty list.
        QVERIFY(!failureOf(db->getAll<CachedSummary>()).isEmpty());
    }
    {
        RawFile raw(path);
        QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 2);
        QVERIFY(!raw.names(QStringLiteral("table")).contains(QStringLiteral("desired_states")));
        QVERIFY(raw.names(QStringLiteral("index")).isEmpty());
        // Repaired by hand, the file then opens.
        raw.exec(QStringLiteral("DROP TABLE outbox_messages"));
        // With the outbox dropped, the file holds just the two cache tables, which is the state of
        // version 1. Left at 2, it would claim a table it does not have.
        raw.exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    auto db = LocalDatabase::open([&] { return dir.path(); });
    QCOMPARE(failureOf(db->getAll<CachedSummary>()), QString());
}

void LocalDatabaseTest::unreachableFolderFailsEachStatement()
{
    QTemporaryDir dir;
    // A path below a plain file cannot be created, whoever runs the test.
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto db = LocalDatabase::open([&] { return dir.filePath(QStringLiteral("plain-file/support")); });
    // open() itself returns normally because it touches nothing yet. The failure has to reach each
    // later call, here a read, an insert and a free statement.
    QVERIFY(!failureOf(db->getAll<CachedSummary>()).isEmpty());
    QVERIFY(!failureOf(db->insert(outboxRow(QStringLiteral("outbox-1")))).isEmpty());
    QVERIFY(!failureOf(db->customStatement(QStringLiteral("SELECT 1"))).isEmpty());
}

void LocalDatabaseTest::insertTakesDefaultsAndChecksRequiredColumns()
{
    QTemporaryDir dir;
    auto db = LocalDatabase::open([&] { return dir.path(); });
    awaitResult(db->insert(outboxRow(QStringLiteral("outbox-1"))));
    const QList<OutboxMessageRow> rows = awaitResult(db->getAll<OutboxMessageRow>());
    QCOMPARE(rows.size(), 1);
    // Neither attempts nor lastError was given in the insert, so 0 and null come from the table
    // definition.
    QCOMPARE(rows.first().attempts, 0);
    QCOMPARE(rows.first().lastError, std::nullopt);

    OutboxMessagesCompanion missing = outboxRow(QStringLiteral("outbox-2"));
    // Makes the column absent, which is not the same as setting it to null. The insert must be
    // refused with a message naming table and column, and the row count below must stay at 1.
    missing.status.reset();
    QCOMPARE(failureOf(db->insert(missing)),
             QStringLiteral("outbox_messages: the column status is required for an insert"));
    QCOMPARE(awaitResult(db->getAll<OutboxMessageRow>()).size(), 1);
}

void LocalDatabaseTest::primaryKeyConflictAndReplace()
{
    QTemporaryDir dir;
    auto db = LocalDatabase::open([&] { return dir.path(); });
    // Message and kind are fixed, so every row made here has the same key. The times 1, 2 and 3
    // tell which write survived.
    auto change = [](const QString &value, qint64 at) {
        return DesiredStatesCompanion::insert(QStringLiteral("m-1"), QStringLiteral("READ"),
                                              QStringLiteral("acc-1"), value, at);
    };
    awaitResult(db->insert(change(QStringLiteral("true"), 1)));
    QVERIFY(failureOf(db->insert(change(QStringLiteral("false"), 2))).contains(QStringLiteral("UNIQUE")));
    // The default mode refuses a second row with the same key; replace puts the new row in the old
    // one's place. One row with the value false and time 3 is left.
    awaitResult(db->insert(change(QStringLiteral("false"), 3), LocalDatabase::InsertMode::replace));
    const QList<DesiredStateRow> rows = awaitResult(db->getAll<DesiredStateRow>());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value, QStringLiteral("false"));
    QCOMPARE(rows.first().updatedAtMs, 3);
}

void LocalDatabaseTest::updateAndDeleteWithWhereClause()
{
    QTemporaryDir dir;
    auto db = LocalDatabase::open([&] { return dir.path(); });
    awaitResult(db->insert(outboxRow(QStringLiteral("outbox-1"), 1)));
    awaitResult(db->insert(outboxRow(QStringLiteral("outbox-2"), 2)));

    OutboxMessagesCompanion failed;
    failed.status = QStringLiteral("FAILED");
    // Two levels of optional: the outer one says whether the column is written at all, the inner
    // one whether the value is null. Setting an empty inner optional, as cleared does below,
    // writes NULL, while an absent field leaves the column alone. Status therefore stays FAILED
    // through the second update.
    failed.lastError = std::optional<QString>(QStringLiteral("refused"));
    QCOMPARE(awaitResult(db->update(failed, QStringLiteral("id = ?"), {QStringLiteral("outbox-1")})), 1);
    OutboxMessagesCompanion cleared;
    cleared.lastError = std::optional<QString>();
    QCOMPARE(awaitResult(db->update(cleared, QStringLiteral("id = ?"), {QStringLiteral("outbox-1")})), 1);

    // A companion carries finished values, so adding to the stored count takes a statement of its
    // own. It goes from the default 0 to 1.
    awaitResult(
        db->customStatement(QStringLiteral("UPDATE outbox_messages SET attempts = attempts + 1 WHERE id = ?"),
                            {QStringLiteral("outbox-1")}));
    const QList<OutboxMessageRow> rows = awaitResult(
        db->select<OutboxMessageRow>(SqlQuery{QStringLiteral("status = ?"),
                                              {QStringLiteral("FAILED")},
                                              QStringLiteral("created_at_ms"),
                                              10}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().id, QStringLiteral("outbox-1"));
    QCOMPARE(rows.first().lastError, std::nullopt);
    QCOMPARE(rows.first().attempts, 1);

    // Matching no row is a result of 0 and not a failure. Without a condition, as in the next
    // call, remove empties the table, here both rows.
    QCOMPARE(awaitResult(
                 db->remove<OutboxMessageRow>(QStringLiteral("id = ?"), {QStringLiteral("outbox-9")})),
             0);
    QCOMPARE(awaitResult(db->remove<OutboxMessageRow>()), 2);
}

void LocalDatabaseTest::batchIsAllOrNothing()
{
    QTemporaryDir dir;
    auto db = LocalDatabase::open([&] { return dir.path(); });
    // The third statement repeats the id of the second and fails on the primary key. The two
    // inserts before it, in different tables, must then be undone as well.
    QList<SqlStatement> statements{
        LocalDatabase::insertStatement(
            CachedSummariesCompanion::insert(QStringLiteral("m-1"), QStringLiteral("acc-1"),
                                             QStringLiteral("INBOX"), 1, 1, QStringLiteral("{}"))),
        LocalDatabase::insertStatement(outboxRow(QStringLiteral("outbox-1"))),
        LocalDatabase::insertStatement(outboxRow(QStringLiteral("outbox-1"))),
    };
    QVERIFY(!failureOf(db->batch(statements)).isEmpty());
    QCOMPARE(awaitResult(db->getAll<CachedSummary>()).size(), 0);
    QCOMPARE(awaitResult(db->getAll<OutboxMessageRow>()).size(), 0);

    // The same batch without the duplicate goes through, which shows that the duplicate was the
    // cause and that the failed attempt left neither rows nor an open transaction in the way.
    statements.removeLast();
    QCOMPARE(failureOf(db->batch(statements)), QString());
    QCOMPARE(awaitResult(db->getAll<CachedSummary>()).size(), 1);
    QCOMPARE(awaitResult(db->getAll<OutboxMessageRow>()).size(), 1);
}

void LocalDatabaseTest::getSingleOrNull()
{
    QTemporaryDir dir;
    auto db = LocalDatabase::open([&] { return dir.path(); });
    awaitResult(db->insert(outboxRow(QStringLiteral("outbox-1"), 1)));
    awaitResult(db->insert(outboxRow(QStringLiteral("outbox-2"), 2)));
    const auto one = awaitResult(db->getSingleOrNull<OutboxMessageRow>(
        SqlQuery{QStringLiteral("id = ?"), {QStringLiteral("outbox-2")}, {}, -1}));
    QVERIFY(one);
    QCOMPARE(one->createdAtMs, 2);
    QVERIFY(!awaitResult(db->getSingleOrNull<OutboxMessageRow>(
        SqlQuery{QStringLiteral("id = ?"), {QStringLiteral("nope")}, {}, -1})));
    // An empty query matches both rows. More than one match is a failure here; the method does not
    // pick the first.
    QVERIFY(!failureOf(db->getSingleOrNull<OutboxMessageRow>(SqlQuery{})).isEmpty());
}

void LocalDatabaseTest::nullInRequiredColumnFailsRead()
{
    // The values follow the column order of the table. Index 3, the payload, and index 6, the last
    // error, are both null, but only the payload is required.
    const QVariantList values{QStringLiteral("outbox-1"),
                              QStringLiteral("acc-1"),
                              QStringLiteral("k"),
                              QVariant(QMetaType::fromType<QString>()),
                              1,
                              QStringLiteral("PENDING"),
                              QVariant(QMetaType::fromType<QString>()),
                              0};
    QVERIFY_THROWS_EXCEPTION(LocalDatabaseError, OutboxMessageRow::fromValues(values));
    QVariantList fixed = values;
    // With just the payload filled in, the same list is accepted, so the null at index 6 was not
    // what made the first read throw.
    fixed[3] = QStringLiteral("{}");
    QCOMPARE(OutboxMessageRow::fromValues(fixed).lastError, std::nullopt);
}

void LocalDatabaseTest::rowAndValueSetForms()
{
    const OutboxMessageRow row{QStringLiteral("outbox-k"),
                               QStringLiteral("acc-1"),
                               QStringLiteral("k"),
                               QStringLiteral("{}"),
                               7,
                               QStringLiteral("PENDING"),
                               std::nullopt,
                               0};
    QCOMPARE(row.toString(),
             QStringLiteral(
                 "OutboxMessageRow(id: outbox-k, accountId: acc-1, idempotencyKey: k, payload: {}, "
                 "createdAtMs: 7, status: PENDING, lastError: null, attempts: 0)"));
    // The exact bytes are compared, so the order of the members counts too. They stand in column
    // order, which a QJsonObject, sorting its keys, would not give.
    QCOMPARE(row.toJson().toJson(),
             QByteArray(R"({"id":"outbox-k","accountId":"acc-1","idempotencyKey":"k","payload":"{}",)"
                        R"("createdAtMs":7,"status":"PENDING","lastError":null,"attempts":0})"));
    OutboxMessageRow other = row;
    // Equal rows must have equal hashes, or they could not serve as keys in a QHash or QSet.
    QCOMPARE(qHash(other), qHash(row));
    other.lastError = QString();
    QVERIFY(other != row); // an empty reason is not an absent one

    // Shows the three states of a field side by side: absent, set to a value, and set to null.
    OutboxMessagesCompanion values;
    values.status = QStringLiteral("PENDING");
    values.lastError = std::optional<QString>();
    QCOMPARE(values.toString(),
             QStringLiteral("OutboxMessagesCompanion(id: absent, accountId: absent, idempotencyKey: absent, "
                            "payload: absent, createdAtMs: absent, status: PENDING, lastError: null, "
                            "attempts: absent, rowid: absent)"));
}

RZ_TEST_CLASS(LocalDatabaseTest)
#include "local_database_test.moc"
