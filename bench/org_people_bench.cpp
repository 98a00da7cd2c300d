// The organisation explorer over many correspondents (10,000 by default): the time from
// opening the screen to its cards painted, and the longest time the window went without
// answering meanwhile, beside the bare HTTP round trip with its JSON parse and the
// repository's read of the same answer.
//   bench_org_people [count]
// The server answers the suggestions with `count` people through its test controls, and runs
// on a thread of its own, as a real server runs beside the program.
#include "core/api/mail_api_client.h"
#include "features/account/data/account_repository.h"
#include "features/messages/data/message_repository.h"
#include "features/organisation/application/org_explorer_cubit.h"
#include "features/organisation/presentation/org_explorer_screen.h"
#include "features/organisation/presentation/org_people_row.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"

#include "bench_measure.h"
#include "bench_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QByteArray suggestions(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("address"), QStringLiteral("person%1@example.test").arg(i)},
                                {QStringLiteral("displayName"), QStringLiteral("Person number %1").arg(i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTextStream out(stdout);
    const QString path = QStringLiteral("/api/v1/accounts/acc-1/recipients/suggest");

    const QByteArray body = suggestions(count);
    bench::AnsweringServer server;
    if (!server.start({{path, body}})) {
        out << "cannot listen\n";
        return 1;
    }
    const QString &token = server.token;
    const QUrl &origin = server.origin;

    auto api = server.apiClient();
    auto accounts = std::make_shared<AccountRepository>(api);
    auto messages = std::make_shared<MessageRepository>(api);

    QNetworkAccessManager nam;
    QUrl url = origin;
    url.setPath(path);
    url.setQuery(QStringLiteral("q=&limit=12"));
    const double bareMs = bench::medianMs(10, [&] {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", ("Bearer " + token).toUtf8());
        QNetworkReply *reply = nam.get(request);
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
        if (doc.object().value(QStringLiteral("data")).toArray().size() < count)
            out << "short answer\n";
    });
    const double repositoryMs = bench::medianMs(10, [&] {
        const QList<RecipientSuggestion> read = QCoro::waitFor(
            messages->frequentCorrespondents(QStringLiteral("acc-1")));
        if (dedupeCorrespondents(read).size() < count)
            out << "short list\n";
    });

    std::vector<double> viewRuns;
    std::vector<double> pauseRuns;
    for (int run = 0; run < 7; ++run) {
        QWidget window;
        window.resize(1400, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        QCoreApplication::processEvents();
        // A tick every 5 ms: the longest gap between two ticks is how long the window did
        // not answer.
        bench::PauseWatch pauses;
        QElapsedTimer t;
        t.start();
        pauses.start();
        auto cubit = std::make_shared<OrgExplorerCubit>(accounts, messages);
        auto *screen = new OrgExplorerScreen(cubit, {}, &window);
        layout->addWidget(screen);
        bench::PaintWatch watch;
        OrgPeopleRow *row = nullptr;
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!row && (row = screen->peopleRow()))
                row->viewport()->installEventFilter(&watch);
        }
        viewRuns.push_back(bench::elapsedMs(t));
        // The window answering once the cards show: a few more ticks.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pauses.stop();
        pauseRuns.push_back(pauses.longest());
        if (row->peopleModel()->rowCount() < count)
            out << "short row\n";
    }
    const double viewMs = bench::median(viewRuns);
    out << count << " correspondents\n";
    out << "bare GET + JSON parse: " << bareMs << " ms\n";
    out << "repository read + merge (models): " << repositoryMs << " ms\n";
    out << "open to painted cards: " << viewMs << " ms (" << viewMs / bareMs << "x the bare request)\n";
    out << "longest pause of the window meanwhile: " << bench::median(pauseRuns)
        << " ms (median of 7 runs, worst " << *std::max_element(pauseRuns.begin(), pauseRuns.end())
        << " ms)\n";
    server.thread.stop();
    return 0;
}
