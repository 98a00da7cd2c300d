// Many calendars (10,000 by default) in the calendar page's side pane: the time from opening
// the page to the pane's list painted with every row, beside the same requests (the calendars,
// then the default calendar's occurrences over the grid's six weeks) with their JSON parse
// alone; and the longest the event loop stood still while the page loaded. The median of
// [runs] (5 by default) of each, taken in turn.
//   QT_QPA_PLATFORM=offscreen bench_calendar_pane [calendars] [runs]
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
#include "localsuite/server_thread.h"

#include "bench_measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTextStream out(stdout);

    localsuite::ServerThread<localsuite::LocalSuiteServer> serverThread;
    auto &server = serverThread.server;
    QString token;
    QUrl origin;
    QString defaultId;
    bool listening = false;
    serverThread.run([&] {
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
        defaultId = db.scalar(QStringLiteral("SELECT id FROM calendars WHERE user_id = ? AND is_default = 1"),
                              {userId})
                        .toString();
        token = server->auth().issueAccessToken(userId);
        origin = server->origin();
    });
    if (!listening) {
        out << "cannot listen\n";
        serverThread.stop();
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
        bench::PauseWatch pauses;
        t.start();
        pauses.start();
        auto cubit = std::make_shared<CalendarCubit>(repository);
        auto *screen = new CalendarScreen(cubit, {}, std::nullopt, &window);
        layout->addWidget(screen->sidePane());
        layout->addWidget(screen, 1);
        window.show();
        bench::PaintWatch watch;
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
        const double ms = bench::elapsedMs(t);
        longestPause = std::max(longestPause, pauses.longestUpToNow());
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
    const double bareMs = bench::median(bareRuns);
    const double viewMs = bench::median(viewRuns);
    out << seen << " calendars; median of " << runs << " alternating runs each\n";
    out << "GET + JSON parse (calendars, then the default one's occurrences): " << bareMs << " ms\n";
    out << "page opened to the pane's list painted: " << viewMs << " ms (" << viewMs / bareMs << "x)\n";
    out << "longest pause of the event loop meanwhile: " << longestPause << " ms\n";
    serverThread.stop();
    return 0;
}
