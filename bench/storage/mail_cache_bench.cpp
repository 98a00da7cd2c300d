// Benchmark of the message cache: folder writes of 50-summary pages (with the per-account
// trim past 500 rows), folder reads, body writes and reads, on a real file in a temporary
// folder. Prints one line per operation: count, mean, median, 95th percentile, in ms.
// The page write is measured twice more: through the store alone with payloads already
// encoded, and beside it the same rows and schema written with plain SQLite statements on
// the calling thread (one transaction, statements prepared once): the floor the store's
// worker thread and statement building are compared with.
//
//   bench_storage_cache [pages=400]
#include "core/storage/mail_cache_store.h"
#include "features/messages/data/message_cache.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const QDateTime kStart(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);

MessageSummary summary(int n, const QString &folder)
{
    MessageSummary s;
    s.id = QStringLiteral("m-%1").arg(n);
    s.accountId = QStringLiteral("acc-1");
    s.folderId = folder;
    s.threadId = QStringLiteral("t-%1").arg(n / 3);
    s.subject = kit::OutsideText(QStringLiteral("Weekly report number %1 about the quarterly figures").arg(n));
    s.fromAddress = kit::OutsideText(QStringLiteral("sender%1@example.test").arg(n % 40));
    s.fromName = kit::OutsideText(QStringLiteral("Sender %1").arg(n % 40));
    s.toSummary = kit::OutsideText(QStringLiteral("me@example.test"));
    s.preview = kit::OutsideText(QString(180, QLatin1Char('p')));
    s.sizeBytes = 4000 + n;
    s.receivedAt = kStart.addSecs(-60 * n);
    s.categories = QList{kit::OutsideText(QStringLiteral("Work"))};
    return s;
}

MessageDetail detail(int n)
{
    MessageDetail d;
    d.id = QStringLiteral("m-%1").arg(n);
    d.accountId = QStringLiteral("acc-1");
    d.folderId = QStringLiteral("INBOX");
    d.subject = kit::OutsideText(QStringLiteral("Body %1").arg(n));
    d.fromAddress = kit::OutsideText(QStringLiteral("sender@example.test"));
    d.direction = QStringLiteral("INBOUND");
    d.bodyType = QStringLiteral("HTML");
    d.bodyHtml = QStringLiteral("<p>%1</p>").arg(QString(8000, QLatin1Char('b')));
    d.receivedAt = kStart;
    return d;
}

struct Stats {
    QList<double> ms;
    void print(const char *name) const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double v : sorted)
            total += v;
        const auto at = [&](double q) {
            return sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(q * sorted.size())));
        };
        std::printf("%-34s n=%-5lld mean=%7.3f ms  p50=%7.3f ms  p95=%7.3f ms\n", name,
                    (long long)sorted.size(), total / sorted.size(), at(0.5), at(0.95));
    }
};

// Tasks start at once: the clock runs from before the call that makes the task, so the work
// done before its first suspension is counted too.
template<class MakeTask>
double timed(MakeTask &&makeTask)
{
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(makeTask());
    return t.nsecsElapsed() / 1e6;
}

// The store's page write (delete the folder's rows, insert the page, trim the account to its
// newest rows) in plain statements on this thread, prepared once.
class PlainSqliteWriter {
public:
    explicit PlainSqliteWriter(const QString &file)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain-reference"));
        db_.setDatabaseName(file);
        if (!db_.open())
            qFatal("reference database: %s", qPrintable(db_.lastError().text()));
        QSqlQuery setup(db_);
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
            setup.exec(QString::fromLatin1(pragma));
        setup.exec(LocalDatabaseSchema::cachedSummaries().createStatement);
        for (const QString &index : LocalDatabaseSchema::indexStatements())
            setup.exec(index);
        remove_ = QSqlQuery(db_);
        remove_.prepare(
            QStringLiteral("DELETE FROM cached_summaries WHERE account_id = ? AND folder_id = ?"));
        insert_ = QSqlQuery(db_);
        insert_.prepare(QStringLiteral("INSERT OR REPLACE INTO cached_summaries (id, account_id, folder_id, "
                                       "received_at_ms, cached_at_ms, payload) VALUES (?, ?, ?, ?, ?, ?)"));
        trim_ = QSqlQuery(db_);
        trim_.prepare(QStringLiteral("DELETE FROM cached_summaries WHERE account_id = ? AND id NOT IN "
                                     "(SELECT id FROM cached_summaries WHERE account_id = ? "
                                     "ORDER BY cached_at_ms DESC, received_at_ms DESC LIMIT %1)")
                          .arg(MailCacheStore::maxRowsPerAccount));
    }

    void write(const QString &account, const QString &folder, const QList<MailCacheStore::SummaryRow> &rows,
               qint64 nowMs)
    {
        db_.transaction();
        remove_.addBindValue(account);
        remove_.addBindValue(folder);
        remove_.exec();
        for (const MailCacheStore::SummaryRow &row : rows) {
            insert_.addBindValue(row.messageId);
            insert_.addBindValue(account);
            insert_.addBindValue(folder);
            insert_.addBindValue(row.receivedAtMs);
            insert_.addBindValue(nowMs);
            insert_.addBindValue(row.payload);
            insert_.exec();
        }
        trim_.addBindValue(account);
        trim_.addBindValue(account);
        trim_.exec();
        db_.commit();
    }

private:
    QSqlDatabase db_;
    QSqlQuery remove_, insert_, trim_;
};

QList<MailCacheStore::SummaryRow> encodedPage(int page, const QString &folder)
{
    QList<MailCacheStore::SummaryRow> rows;
    for (int i = 0; i < 50; ++i) {
        const MessageSummary s = summary(page * 50 + i, folder);
        rows.append({s.id, s.receivedAt->toMSecsSinceEpoch(), QString::fromUtf8(s.toJson().toJson())});
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(10, atoi(argv[1])) : 400;
    QTemporaryDir dir;
    const QString folder = dir.path();
    auto db = LocalDatabase::open([folder] { return folder; });
    auto clock = std::make_shared<kit::FakeClock>(kStart);
    MessageCache store(std::make_shared<MailCacheStore>(db, clock));

    // RZ_BENCH_ONLY=store or plain: only that side of the page-write comparison runs, so
    // that an instruction counter (valgrind --tool=callgrind) can weigh each side on a
    // loaded machine, where the wall clock mostly measures the wait for a free core.
    const QByteArray only = qgetenv("RZ_BENCH_ONLY");
    Stats writes, readsPage, readsFull, bodyWrites, bodyReads;
    if (only.isEmpty()) {
        // Ten folders of one account; every page replaces its folder's rows, and past 500 rows
        // the account is trimmed.
        for (int p = 0; p < pages; ++p) {
            const QString f = QStringLiteral("F%1").arg(p % 10);
            QList<MessageSummary> page;
            for (int i = 0; i < 50; ++i)
                page.append(summary(p * 50 + i, f));
            clock->advance(std::chrono::seconds(1));
            writes.ms.append(timed([&] { return store.cacheSummaries(QStringLiteral("acc-1"), f, page); }));
        }
        for (int r = 0; r < 200; ++r)
            readsPage.ms.append(timed([&] {
                return store.cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("F%1").arg(r % 10));
            }));

        // One folder holding an account's full 500 rows.
        {
            QList<MessageSummary> big;
            for (int i = 0; i < 500; ++i)
                big.append(summary(2000000 + i, QStringLiteral("BIG")));
            QCoro::waitFor(store.cacheSummaries(QStringLiteral("acc-3"), QStringLiteral("BIG"), big));
        }
        for (int r = 0; r < 100; ++r)
            readsFull.ms.append(
                timed([&] { return store.cachedSummaries(QStringLiteral("acc-3"), QStringLiteral("BIG")); }));

        for (int b = 0; b < 600; ++b) {
            clock->advance(std::chrono::seconds(1));
            bodyWrites.ms.append(timed([&] { return store.cacheBody(QStringLiteral("acc-1"), detail(b)); }));
        }
        for (int b = 100; b < 600; ++b)
            bodyReads.ms.append(timed([&] { return store.cachedBody(QStringLiteral("m-%1").arg(b)); }));
    }

    // The store alone beside the plain statements, alternating page by page on two files.
    Stats storeWrites, plainWrites, encodes;
    {
        auto rawStore = std::make_shared<MailCacheStore>(LocalDatabase::open([folder] {
                                                             return folder + QStringLiteral("/store");
                                                         }),
                                                         clock);
        PlainSqliteWriter plain(folder + QStringLiteral("/plain.sqlite"));
        for (int p = 0; p < pages; ++p) {
            const QString f = QStringLiteral("F%1").arg(p % 10);
            QElapsedTimer encoding;
            encoding.start();
            const QList<MailCacheStore::SummaryRow> rows = encodedPage(p, f);
            encodes.ms.append(encoding.nsecsElapsed() / 1e6);
            clock->advance(std::chrono::seconds(1));
            if (only != "plain" && only != "encode")
                storeWrites.ms.append(
                    timed([&] { return rawStore->cacheSummaries(QStringLiteral("acc-1"), f, rows); }));
            if (only != "store" && only != "encode") {
                QElapsedTimer t;
                t.start();
                plain.write(QStringLiteral("acc-1"), f, rows, clock->now().toMSecsSinceEpoch());
                plainWrites.ms.append(t.nsecsElapsed() / 1e6);
            }
        }
        // Both hold the same rows once written (the store's writes are not lost on the way).
        const QStringList kept = QCoro::waitFor(
            rawStore->cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("F%1").arg((pages - 1) % 10)));
        if (only.isEmpty() || only == "store") {
            if (kept.size() != 50)
                qFatal("the store kept %lld rows of the last page", (long long)kept.size());
        }
    }

    if (only.isEmpty())
        writes.print("cacheSummaries (page of 50)");
    if (only != "plain")
        storeWrites.print("store page write (encoded rows)");
    if (only != "store")
        plainWrites.print("plain SQLite page write (reference)");
    encodes.print("encoding a page of 50 (JSON)");
    if (!only.isEmpty())
        return 0;
    readsPage.print("cachedSummaries (50 rows)");
    readsFull.print("cachedSummaries (500 rows)");
    bodyWrites.print("cacheBody (8 KB HTML, trim at 500)");
    bodyReads.print("cachedBody");
    return 0;
}
