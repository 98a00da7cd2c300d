// Seeds one folder of the local suite server with many messages (100,000 by default) and
// times the seed, the first page and a deep keyset page read through MessageRepository.
//   bench_message_paging [count] [deep page number]
#include "bench_measure.h"
#include "core/api/mail_api_client.h"
#include "features/messages/data/message_repository.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_generator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTextStream>

#include <utility>
#include <vector>

namespace {

// Everything runs in sequence in one process: a server is started and filled, then read back over
// HTTP through a repository whose coroutines are waited for one at a time. Order matters, since
// the first page starts the walk, and the cursor the walk ends on is what the deep and unread-only
// timings reuse.
struct Timing {
    double firstMs = 0;
    // Taken over all the runs, the first included.
    double medianMs = 0;
};

// Runs the call `runs` times; the first run stands apart (cold caches).
template<typename Call>
Timing timeIt(int runs, Call call)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        call();
        // Nanoseconds keep the fraction that elapsed() would drop: 1,500,000 ns becomes 1.5 ms.
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    Timing timing;
    // Read before the vector is moved away on the next line. Needs at least one run, as front() of
    // an empty vector is undefined.
    timing.firstMs = ms.front();
    timing.medianMs = bench::median(std::move(ms));
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the server and the client, whose networking and QCoro::waitFor need an
    // event loop.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100'000;
    // With 1 or less the walk below never steps, and the "deep" timing reads the first page again.
    const int deepPage = args.size() > 2 ? args.at(2).toInt() : 1'000;
    const int pageSize = 50;
    QTextStream out(stdout);

    QElapsedTimer startup;
    startup.start();
    localsuite::Options options;
    options.seed = QStringLiteral("minimal");
    localsuite::LocalSuiteServer server(options);
    if (!server.start()) {
        out << "cannot listen\n";
        return 1;
    }
    out << "server with the minimal seed: " << startup.elapsed() << " ms\n";

    // What every in-process test pays for its server: a reset to each seed.
    for (const char *seedName : {"empty", "minimal", "demo"}) {
        QElapsedTimer reset;
        reset.start();
        server.reset(QString::fromLatin1(seedName));
        out << "reset to the " << seedName << " seed: " << reset.elapsed() << " ms\n";
    }
    // The loop left the demo seed in place; this restores the base that the generated messages are
    // added to.
    server.reset(QStringLiteral("minimal"));

    localsuite::MessageGenerationSpec spec;
    spec.accountId = QStringLiteral("acc-1");
    spec.folderId = QStringLiteral("acc-1-archive");
    spec.count = count;
    QElapsedTimer seed;
    seed.start();
    const int written = localsuite::MailboxGenerator(server).generate(spec);
    const qint64 seedMs = seed.elapsed();
    // Widened before multiplying, since 3,000,000 messages times 1000 would overflow a 32-bit int.
    // A seed under 1 ms prints 0 instead of dividing by zero.
    out << "seeded " << written << " messages in " << seedMs << " ms ("
        << (seedMs > 0 ? qint64(written) * 1000 / seedMs : 0) << " messages/s)\n";

    auto http = std::make_shared<kit::HttpClient>(server.origin());
    http->setHeader(QStringLiteral("Authorization"),
                    QStringLiteral("Bearer ") + server.auth().issueAccessToken(QStringLiteral("u-1")));
    MessageRepository repository(std::make_shared<MailApiClient>(http));

    // Filled by reference inside the timed call, so the last run's page is still there to start
    // the walk.
    MessagePage first;
    const Timing firstPage = timeIt(20, [&] {
        first = QCoro::waitFor(repository.listFolderMessages(spec.accountId, spec.folderId, pageSize));
    });
    out << "first page (" << first.items.size() << " rows): first " << firstPage.firstMs << " ms, median "
        << firstPage.medianMs << " ms\n";

    // Walk to the deep page once (that walk is the cost of reaching it), then time that page.
    MessageListQuery cursor;
    QElapsedTimer walk;
    walk.start();
    MessagePage page = first;
    int pages = 1;
    MessageListQuery deep;
    // Stops early if the folder runs out, so `pages` holds the page really reached.
    while (page.hasMore && pages < deepPage) {
        cursor.cursorTs = page.nextCursorTs;
        cursor.cursorId = page.nextCursorId;
        // Keeps the cursor that fetches the current page, not the one leading past it: at page 3,
        // `deep` holds page 2's next cursor.
        deep = cursor;
        page = QCoro::waitFor(repository.listFolderMessages(spec.accountId, spec.folderId, pageSize, cursor));
        ++pages;
    }
    const qint64 walkMs = walk.elapsed();
    out << "walked " << pages << " pages (" << pages * pageSize << " rows) in " << walkMs << " ms ("
        << (pages > 1 ? double(walkMs) / (pages - 1) : 0.0) << " ms per page)\n";

    MessagePage deepResult;
    const Timing deepPageTiming = timeIt(20, [&] {
        deepResult = QCoro::waitFor(
            repository.listFolderMessages(spec.accountId, spec.folderId, pageSize, deep));
    });
    out << "deep keyset page " << pages << " (" << deepResult.items.size() << " rows, cursor "
        << (deep.cursorId ? *deep.cursorId : QStringLiteral("-")) << "): first " << deepPageTiming.firstMs
        << " ms, median " << deepPageTiming.medianMs << " ms\n";

    // A keyset cursor marks a position rather than a row count, so the one from the unfiltered
    // walk still fits here.
    MessageListQuery filtered;
    filtered.unreadOnly = true;
    filtered.cursorTs = deep.cursorTs;
    filtered.cursorId = deep.cursorId;
    const Timing unreadTiming = timeIt(20, [&] {
        QCoro::waitFor(repository.listFolderMessages(spec.accountId, spec.folderId, pageSize, filtered));
    });
    out << "deep unread-only page: median " << unreadTiming.medianMs << " ms\n";
    return 0;
}
