// Benchmark of the message cache: folder writes of 50-summary pages (with the per-account
// trim past 500 rows), folder reads, body writes and reads, on a real file in a temporary
// folder. Prints one line per operation: count, mean, median, 95th percentile, in ms.
//
//   bench_storage_cache [pages=400]
#include "core/storage/mail_cache_store.h"
#include "features/messages/data/message_cache.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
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
    s.subject = QStringLiteral("Weekly report number %1 about the quarterly figures").arg(n);
    s.fromAddress = QStringLiteral("sender%1@example.test").arg(n % 40);
    s.fromName = QStringLiteral("Sender %1").arg(n % 40);
    s.toSummary = QStringLiteral("me@example.test");
    s.preview = QString(180, QLatin1Char('p'));
    s.sizeBytes = 4000 + n;
    s.receivedAt = kStart.addSecs(-60 * n);
    s.categories = {QStringLiteral("Work")};
    return s;
}

MessageDetail detail(int n)
{
    MessageDetail d;
    d.id = QStringLiteral("m-%1").arg(n);
    d.accountId = QStringLiteral("acc-1");
    d.folderId = QStringLiteral("INBOX");
    d.subject = QStringLiteral("Body %1").arg(n);
    d.fromAddress = QStringLiteral("sender@example.test");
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

template<class Task>
double timed(Task &&task)
{
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(std::forward<Task>(task));
    return t.nsecsElapsed() / 1e6;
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

    Stats writes, readsPage, readsFull, bodyWrites, bodyReads;
    // Ten folders of one account; every page replaces its folder's rows, and past 500 rows
    // the account is trimmed.
    for (int p = 0; p < pages; ++p) {
        const QString f = QStringLiteral("F%1").arg(p % 10);
        QList<MessageSummary> page;
        for (int i = 0; i < 50; ++i)
            page.append(summary(p * 50 + i, f));
        clock->advance(std::chrono::seconds(1));
        writes.ms.append(timed(store.cacheSummaries(QStringLiteral("acc-1"), f, page)));
    }
    for (int r = 0; r < 200; ++r)
        readsPage.ms.append(
            timed(store.cachedSummaries(QStringLiteral("acc-1"), QStringLiteral("F%1").arg(r % 10))));

    // One folder holding an account's full 500 rows.
    {
        QList<MessageSummary> big;
        for (int i = 0; i < 500; ++i)
            big.append(summary(2000000 + i, QStringLiteral("BIG")));
        QCoro::waitFor(store.cacheSummaries(QStringLiteral("acc-3"), QStringLiteral("BIG"), big));
    }
    for (int r = 0; r < 100; ++r)
        readsFull.ms.append(timed(store.cachedSummaries(QStringLiteral("acc-3"), QStringLiteral("BIG"))));

    for (int b = 0; b < 600; ++b) {
        clock->advance(std::chrono::seconds(1));
        bodyWrites.ms.append(timed(store.cacheBody(QStringLiteral("acc-1"), detail(b))));
    }
    for (int b = 100; b < 600; ++b)
        bodyReads.ms.append(timed(store.cachedBody(QStringLiteral("m-%1").arg(b))));

    writes.print("cacheSummaries (page of 50)");
    readsPage.print("cachedSummaries (50 rows)");
    readsFull.print("cachedSummaries (500 rows)");
    bodyWrites.print("cacheBody (8 KB HTML, trim at 500)");
    bodyReads.print("cachedBody");
    return 0;
}
