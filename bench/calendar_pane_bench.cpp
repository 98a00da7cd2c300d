// Many calendars (10,000 by default) in the calendar page's side pane: the time from opening
// the page to the pane's list painted with every row, beside the same requests (the calendars,
// then the default calendar's occurrences over the grid's six weeks) with their JSON parse
// alone; and the longest the event loop stood still while the page loaded. The median of
// [runs] (5 by default) of each, taken in turn.
//   QT_QPA_PLATFORM=offscreen TZ=Europe/Paris bench_calendar_pane [calendars] [runs]
// The server runs on a thread of its own, as a real server runs beside the program.
#include "core/api/mail_api_client.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/presentation/calendar_list_model.h"
#include "features/calendar/presentation/calendar_list_view.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/database.h"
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
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

double paneBenchMedian(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Notes when the watched widget paints.
class PanePaintWatch : public QObject {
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTextStream out(stdout);

    QThread serverThread;
    serverThread.start();
    QObject serverSide;
    serverSide.moveToThread(&serverThread);
    std::unique_ptr<localsuite::LocalSuiteServer> server;
    QString token;
    QUrl origin;
    QString defaultId;
    bool listening = false;
    QMetaObject::invokeMethod(
        &serverSide,
        [&] {
            server = std::make_unique<localsuite::LocalSuiteServer>();
            listening = server->start();
            if (!listening)
                return;
            auto &db = server->db();
            const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                             {QStringLiteral("demo@example.test")})
                                       .toString();
            db.transaction([&] {
                for (int i = 0; i < count; ++i)
                    db.exec(QStringLiteral(
                                "INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                                "VALUES (?, ?, ?, 0, '#0F6CBD', ?)"),
                            {QStringLiteral("bench-%1").arg(i), userId, QStringLiteral("Calendar %1").arg(i),
                             1000 + i});
            });
            defaultId = db.scalar(QStringLiteral(
                                      "SELECT id FROM calendars WHERE user_id = ? AND is_default = 1"),
                                  {userId})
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
    auto repository = std::make_shared<CalendarRepository>(std::make_shared<MailApiClient>(http));

    // The floor: what the first load asks, one after the other as the holder does, each answer
    // read as JSON; nothing else.
    const QDate today = QDate::currentDate();
    const QList<QDateTime> grid = monthGridDays(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    QNetworkAccessManager nam;
    int seen = 0;
    const auto fetch = [&](const QString &path, const QUrlQuery &query) {
        QUrl url = origin;
        url.setPath(path);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", ("Bearer " + token).toUtf8());
        QNetworkReply *reply = nam.get(request);
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
        return int(doc.object().value(QStringLiteral("data")).toArray().size());
    };
    const auto bareRun = [&] {
        QElapsedTimer t;
        t.start();
        seen = fetch(QStringLiteral("/api/v1/calendar/calendars"), {});
        fetch(QStringLiteral("/api/v1/calendar/events/occurrences"),
              QUrlQuery{{QStringLiteral("calendarId"), defaultId},
                        {QStringLiteral("from"), grid.first().toUTC().toString(Qt::ISODate)},
                        {QStringLiteral("to"), grid.last().addDays(1).toUTC().toString(Qt::ISODate)}});
        return double(t.nsecsElapsed()) / 1e6;
    };

    // The measured path: a new page (its holder's first load) to the pane's list painted with
    // every calendar; a 5 ms timer notes the longest gap between its turns meanwhile.
    double longestPause = 0;
    const auto viewRun = [&] {
        QWidget window;
        window.resize(1400, 900);
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QElapsedTimer t;
        QElapsedTimer sinceTick;
        double pause = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            pause = std::max(pause, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        t.start();
        sinceTick.start();
        ticks.start();
        auto cubit = std::make_shared<CalendarCubit>(repository);
        auto *screen = new CalendarScreen(cubit, {}, std::nullopt, &window);
        layout->addWidget(screen->sidePane());
        layout->addWidget(screen, 1);
        window.show();
        PanePaintWatch watch;
        bool armed = false;
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            CalendarSidebar *sidebar = screen->sidebar();
            if (!armed && sidebar && sidebar->calendarList()->calendars()->rowCount() > count) {
                sidebar->calendarList()->viewport()->installEventFilter(&watch);
                sidebar->calendarList()->viewport()->update();
                armed = true;
            }
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        pause = std::max(pause, double(sinceTick.nsecsElapsed()) / 1e6);
        longestPause = std::max(longestPause, pause);
        return ms;
    };

    bareRun();
    viewRun();
    longestPause = 0;
    std::vector<double> bareRuns;
    std::vector<double> viewRuns;
    for (int run = 0; run < runs; ++run) {
        bareRuns.push_back(bareRun());
        viewRuns.push_back(viewRun());
    }
    const double bareMs = paneBenchMedian(bareRuns);
    const double viewMs = paneBenchMedian(viewRuns);
    out << seen << " calendars; median of " << runs << " alternating runs each\n";
    out << "GET + JSON parse (calendars, then the default one's occurrences): " << bareMs << " ms\n";
    out << "page opened to the pane's list painted: " << viewMs << " ms (" << viewMs / bareMs << "x)\n";
    out << "longest pause of the event loop meanwhile: " << longestPause << " ms\n";
    stopServer();
    return 0;
}
