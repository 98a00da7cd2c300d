// Soak of the outbox replay: queues many messages, sends them to the in-process local suite
// server while about 30 % of the send attempts fail in a transient way (connection dropped,
// 503, answer later than the client waits, the server having taken the message), and tears
// the service down and rebuilds it from the store every 100 sends, while the user deletes queued
// messages during the passes. Prints what reached the server: every message that was not
// deleted exactly once, and no deleted one, is the only right outcome.
//   bench_outbox_soak [messages] [failure percent] [random seed] [deletions]
#include "core/api/mail_api_client.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/storage/local_database.h"
#include "core/storage/mail_outbox_store.h"
#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/data/message_repository.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

const QString kAccount = QStringLiteral("acc-1");
const QString kSendPath = QStringLiteral("/api/v1/accounts/acc-1/messages");
constexpr int kRebuildEvery = 100;
constexpr int kReceiveTimeoutMs = 300;

OutboxMessage soakMessage(int n)
{
    OutboxMessage m;
    m.idempotencyKey = QStringLiteral("soak-%1").arg(n, 5, 10, QLatin1Char('0'));
    m.id = QStringLiteral("outbox-") + m.idempotencyKey;
    m.accountId = kAccount;
    m.to = {QStringLiteral("someone@elsewhere.test")};
    m.subject = QStringLiteral("Soak %1").arg(n, 5, 10, QLatin1Char('0'));
    m.bodyText = QStringLiteral("Message number %1").arg(n);
    m.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + n, Qt::UTC);
    return m;
}

struct Injected {
    int drops = 0;
    int unavailable = 0;
    int late = 0;
    int total() const { return drops + unavailable + late; }
};

// One fault per queued message, drawn afresh before each pass: the pass stops at the
// first one it meets.
void drawFaults(localsuite::LocalSuiteServer &server, const QList<OutboxMessage> &queue, int percent,
                QRandomGenerator &dice)
{
    server.clearFaults();
    for (const OutboxMessage &m : queue) {
        if (int(dice.bounded(100)) >= percent)
            continue;
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("POST");
        rule.path = kSendPath;
        rule.whenHeaders = {{"idempotency-key", m.idempotencyKey.toUtf8()}};
        switch (dice.bounded(3)) {
        case 0:
            rule.drop = true;
            break;
        case 1:
            rule.status = 503;
            rule.body = QByteArrayLiteral(R"({"error":"unavailable"})");
            break;
        default:
            rule.delayMs = 2 * kReceiveTimeoutMs; // handled, but after the client gave up
            break;
        }
        server.addFault(rule);
    }
}

int numberOfKey(const QByteArray &key)
{
    return key.startsWith("soak-") ? key.mid(5).toInt() : 0;
}

// The highest message number the server has seen a send for. Sends go in queue order and
// one at a time, so a message numbered above this plus two has not been picked by a pass yet:
// deleting it must keep it from ever leaving.
int highestSeen(const localsuite::LocalSuiteServer &server, qsizetype &scanned, int highest)
{
    const auto requests = server.requests();
    for (; scanned < requests.size(); ++scanned) {
        const auto &r = requests.at(scanned);
        if (r.method == QLatin1String("POST") && r.path == kSendPath)
            highest = std::max(highest, numberOfKey(r.header("idempotency-key")));
    }
    return highest;
}

void countHits(const localsuite::LocalSuiteServer &server, Injected &injected)
{
    for (const auto &f : server.faults()) {
        if (f.hits == 0)
            continue;
        if (f.rule.drop)
            ++injected.drops;
        else if (f.rule.status == 503)
            ++injected.unavailable;
        else
            ++injected.late;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int percent = args.size() > 2 ? args.at(2).toInt() : 30;
    const quint32 seed = args.size() > 3 ? args.at(3).toUInt() : 20261214;
    const int deletions = args.size() > 4 ? args.at(4).toInt() : 100;
    QTextStream out(stdout);

    localsuite::Options options;
    options.seed = QStringLiteral("minimal");
    localsuite::LocalSuiteServer server(options);
    if (!server.start()) {
        out << "cannot listen\n";
        return 1;
    }
    auto http = std::make_shared<kit::HttpClient>(server.origin());
    http->setHeader(QStringLiteral("Authorization"),
                    QStringLiteral("Bearer ") + server.auth().issueAccessToken(QStringLiteral("u-1")));
    http->setReceiveTimeout(std::chrono::milliseconds(kReceiveTimeoutMs));
    auto repository = std::make_shared<MessageRepository>(std::make_shared<MailApiClient>(http));
    QTemporaryDir dir;
    const QString folder = dir.path();
    auto db = LocalDatabase::open([folder] { return folder; });
    auto store = std::make_shared<MailOutboxStore>(db);
    auto bus = std::make_shared<MailRefreshBus>();

    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= count; ++n)
        QCoro::waitFor(store->enqueue(soakMessage(n)));
    out << "queued " << count << " messages in " << clock.elapsed() << " ms\n";

    QRandomGenerator dice(seed);
    Injected injected;
    int passes = 0;
    int rebuilds = 0;
    int refreshes = 0;
    QSet<int> deleted;
    qsizetype scanned = 0;
    int highest = 0;
    // Deletions are spread over the run: one each time the server has seen this many more sends.
    const int deleteEvery = std::max(1, count / (deletions + 1));
    int nextDeletionAt = deleteEvery;
    QObject::connect(bus.get(), &kit::ChangeNotifier::notified, [&refreshes] { ++refreshes; });
    clock.restart();
    QList<OutboxMessage> queue = QCoro::waitFor(store->pending());
    while (!queue.isEmpty()) {
        // A fresh service, as after a restart: all it knows is in the store.
        auto service = std::make_unique<MailOutboxService>(store, repository, bus);
        ++rebuilds;
        const int atStart = int(queue.size());
        while (!queue.isEmpty() && atStart - int(queue.size()) < kRebuildEvery) {
            drawFaults(server, queue, percent, dice);
            QCoro::Task<> pass = service->drain();
            while (!pass.isReady()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                highest = highestSeen(server, scanned, highest);
                if (int(deleted.size()) >= deletions || highest < nextDeletionAt)
                    continue;
                nextDeletionAt += deleteEvery;
                // A message the running pass read but has not reached.
                const int from = highest + 3;
                if (from > count)
                    continue;
                int victim = from + int(dice.bounded(quint32(count - from + 1)));
                while (victim <= count && deleted.contains(victim))
                    ++victim;
                if (victim > count)
                    continue;
                deleted.insert(victim);
                QCoro::waitFor(service->remove(soakMessage(victim).id));
            }
            QCoro::waitFor(std::move(pass));
            countHits(server, injected);
            ++passes;
            queue = QCoro::waitFor(store->pending());
        }
        service.reset();
    }
    server.clearFaults();
    const qint64 drainMs = clock.elapsed();
    // Late requests the server has not handled yet.
    QTest::qWait(4 * kReceiveTimeoutMs);

    const int failed = int(QCoro::waitFor(store->forAccount(kAccount)).size());
    int attempts = 0;
    QSet<QByteArray> keysSent;
    for (const auto &r : server.requests()) {
        if (r.method == QLatin1String("POST") && r.path == kSendPath) {
            ++attempts;
            keysSent.insert(r.header("idempotency-key"));
        }
    }
    auto &sdb = server.db();
    const int keys = sdb.scalar(
                            QStringLiteral("SELECT COUNT(DISTINCT idempotency_key) FROM message_send_keys "
                                           "WHERE idempotency_key LIKE 'soak-%'"))
                         .toInt();
    const int stored = sdb.scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE account_id = 'acc-1' "
                                                 "AND subject LIKE 'Soak %'"))
                           .toInt();
    const int distinct = sdb.scalar(QStringLiteral(
                                        "SELECT COUNT(DISTINCT subject) FROM messages WHERE account_id = "
                                        "'acc-1' AND subject LIKE 'Soak %'"))
                             .toInt();
    int deletedSent = 0;
    for (const QByteArray &key : std::as_const(keysSent))
        if (deleted.contains(numberOfKey(key)))
            ++deletedSent;
    const int wanted = count - int(deleted.size());
    const int lost = wanted - (distinct - deletedSent);
    const int duplicated = stored - distinct;

    out << "drained in " << drainMs << " ms: " << passes << " passes, " << rebuilds << " services built, "
        << refreshes << " refresh notices\n";
    out << "send attempts " << attempts << " for " << keysSent.size()
        << " distinct keys; transient failures met " << injected.total() << " ("
        << (attempts > 0 ? 100.0 * injected.total() / attempts : 0.0) << " % of attempts: " << injected.drops
        << " dropped connections, " << injected.unavailable << " 503, " << injected.late
        << " answers later than the client waited)\n";
    out << "deleted during passes " << deleted.size() << "; server: " << keys << " idempotency keys, "
        << stored << " messages, " << distinct << " distinct; outbox rows left " << failed << "\n";
    out << "lost " << lost << ", duplicated " << duplicated << ", deleted rows sent " << deletedSent << "\n";
    return lost == 0 && duplicated == 0 && deletedSent == 0 && failed == 0 && keys == wanted ? 0 : 2;
}
