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

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

template<typename Call>
double medianMs(int runs, Call call)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        call();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

// Stops when the watched viewport paints.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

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

    QThread serverThread;
    serverThread.start();
    QObject serverSide;
    serverSide.moveToThread(&serverThread);
    std::unique_ptr<localsuite::LocalSuiteServer> server;
    QString token;
    QUrl origin;
    bool listening = false;
    const QByteArray body = suggestions(count);
    QMetaObject::invokeMethod(
        &serverSide,
        [&] {
            server = std::make_unique<localsuite::LocalSuiteServer>();
            listening = server->start();
            if (!listening)
                return;
            localsuite::FaultRule answer;
            answer.method = QStringLiteral("GET");
            answer.path = path;
            answer.status = 200;
            answer.body = body;
            answer.headers = {{"content-type", "application/json"}};
            answer.count = -1;
            server->addFault(answer);
            const QString userId = server->db()
                                       .scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                               {QStringLiteral("demo@example.test")})
                                       .toString();
            token = server->auth().issueAccessToken(userId);
            origin = server->origin();
        },
        Qt::BlockingQueuedConnection);
    const auto stopServer = [&] {
        QMetaObject::invokeMethod(
            &serverSide, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    };
    if (!listening) {
        out << "cannot listen\n";
        stopServer();
        return 1;
    }

    auto http = std::make_shared<kit::HttpClient>(origin);
    http->setHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    auto api = std::make_shared<MailApiClient>(http);
    auto accounts = std::make_shared<AccountRepository>(api);
    auto messages = std::make_shared<MessageRepository>(api);

    QNetworkAccessManager nam;
    QUrl url = origin;
    url.setPath(path);
    url.setQuery(QStringLiteral("q=&limit=12"));
    const double bareMs = medianMs(10, [&] {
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
    const double repositoryMs = medianMs(10, [&] {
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
        QElapsedTimer sinceTick;
        double longestPause = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestPause = std::max(longestPause, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticker.start();
        auto cubit = std::make_shared<OrgExplorerCubit>(accounts, messages);
        auto *screen = new OrgExplorerScreen(cubit, {}, &window);
        layout->addWidget(screen);
        PaintWatch watch;
        OrgPeopleRow *row = nullptr;
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!row && (row = screen->peopleRow()))
                row->viewport()->installEventFilter(&watch);
        }
        viewRuns.push_back(double(t.nsecsElapsed()) / 1e6);
        // The window answering once the cards show: a few more ticks.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ticker.stop();
        pauseRuns.push_back(longestPause);
        if (row->peopleModel()->rowCount() < count)
            out << "short row\n";
    }
    const double viewMs = median(viewRuns);
    out << count << " correspondents\n";
    out << "bare GET + JSON parse: " << bareMs << " ms\n";
    out << "repository read + merge (models): " << repositoryMs << " ms\n";
    out << "open to painted cards: " << viewMs << " ms (" << viewMs / bareMs << "x the bare request)\n";
    out << "longest pause of the window meanwhile: " << median(pauseRuns) << " ms (median of 7 runs, worst "
        << *std::max_element(pauseRuns.begin(), pauseRuns.end()) << " ms)\n";
    stopServer();
    return 0;
}
