// A month of many occurrences (600 by default) over three calendars: the time from Next
// (shiftMonth) to the painted month grid, beside the same requests' round trip with their
// JSON parse alone; the median of [runs] (5 by default) of each, taken in turn.
//   QT_QPA_PLATFORM=offscreen bench_calendar_month [occurrences] [runs]
// The server runs on a thread of its own, as a real server runs beside the program.
#include "core/api/mail_api_client.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/dates.h"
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

#include <vector>

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 600;
    QTextStream out(stdout);

    localsuite::ServerThread<localsuite::LocalSuiteServer> serverThread;
    auto &server = serverThread.server;
    QString token;
    QUrl origin;
    QStringList calendarIds;
    bool listening = false;
    // Next month: where the timed runs go (from the current month, one Next).
    const QDate today = QDate::currentDate();
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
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
            db.exec(QStringLiteral("INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                                   "VALUES ('cal-bench', ?, 'Team', 0, '#0F6CBD', 99)"),
                    {userId});
            db.exec(QStringLiteral("UPDATE calendars SET position = position"));
            for (const QVariantMap &row :
                 db.all(QStringLiteral("SELECT id FROM calendars WHERE user_id = ? ORDER BY position"),
                        {userId}))
                calendarIds << row.value(QStringLiteral("id")).toString();
            for (int i = 0; i < count; ++i) {
                const QDate day = nextMonth.addDays(i % nextMonth.daysInMonth());
                const QDateTime start(day, QTime(8 + i % 10, (i * 7) % 60));
                db.exec(QStringLiteral(
                            "INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, "
                            "all_day, description, location, status) VALUES (?, ?, ?, ?, ?, 0, '', "
                            "'', ?)"),
                        {QStringLiteral("bench-%1").arg(i), calendarIds.at(i % calendarIds.size()),
                         QStringLiteral("Meeting %1").arg(i), localsuite::instantText(start),
                         localsuite::instantText(start.addSecs(1800)),
                         i % 5 == 0 ? QStringLiteral("TENTATIVE") : QStringLiteral("CONFIRMED")});
            }
        });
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

    // The reference: what Next asks once the calendars are known, one occurrence request per
    // shown calendar over the grid's six weeks, all under way together as the holder sends
    // them, each answer read as JSON; nothing else.
    const QList<QDateTime> grid = monthGridDays(QDateTime(nextMonth, QTime(0, 0)));
    const QString from = grid.first().toUTC().toString(Qt::ISODate);
    const QString to = grid.last().addDays(1).toUTC().toString(Qt::ISODate);
    QNetworkAccessManager nam;
    int seen = 0;
    const auto bareRun = [&] {
        QElapsedTimer t;
        t.start();
        QList<QNetworkReply *> replies;
        for (const QString &id : calendarIds) {
            QUrl url = origin;
            url.setPath(QStringLiteral("/api/v1/calendar/events/occurrences"));
            url.setQuery(QUrlQuery{{QStringLiteral("calendarId"), id},
                                   {QStringLiteral("from"), from},
                                   {QStringLiteral("to"), to}});
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", ("Bearer " + token).toUtf8());
            replies << nam.get(request);
        }
        seen = 0;
        for (QNetworkReply *reply : replies) {
            while (!reply->isFinished())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
            seen += int(doc.object().value(QStringLiteral("data")).toArray().size());
            reply->deleteLater();
        }
        return double(t.nsecsElapsed()) / 1e6;
    };

    // The measured path: Next on a screen showing every calendar, to the painted month grid.
    const auto viewRun = [&] {
        QWidget window;
        window.resize(1400, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto cubit = std::make_shared<CalendarCubit>(repository);
        auto *screen = new CalendarScreen(cubit, {}, std::nullopt, &window);
        layout->addWidget(screen->topBar());
        layout->addWidget(screen, 1);
        window.show();
        while (!cubit->loaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        cubit->showAllCalendars();
        while (!cubit->loaded() || cubit->loaded()->visibleCalendarIds.size() < calendarIds.size())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        MonthGridView *monthGrid = screen->monthGrid();
        bench::PaintWatch watch;
        QElapsedTimer t;
        t.start();
        cubit->shiftMonth(1);
        bool armed = false;
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const CalendarLoaded *loaded = cubit->loaded();
            if (!armed && loaded && loaded->month.date() == nextMonth) {
                monthGrid->installEventFilter(&watch);
                monthGrid->update();
                armed = true;
            }
        }
        return double(t.nsecsElapsed()) / 1e6;
    };

    // One warm-up of each, then the two alternate so that a busy moment of the machine falls
    // on both alike.
    bareRun();
    viewRun();
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    std::vector<double> bareRuns;
    std::vector<double> viewRuns;
    for (int run = 0; run < runs; ++run) {
        bareRuns.push_back(bareRun());
        viewRuns.push_back(viewRun());
    }
    const double bareMs = bench::median(bareRuns);
    const double viewMs = bench::median(viewRuns);
    out << count << " occurrences over " << calendarIds.size() << " calendars (" << seen << " in the grid)\n";
    out << "median of " << runs << " alternating runs each\n";
    out << "same requests + JSON parse: " << bareMs << " ms\n";
    out << "Next to painted month grid: " << viewMs << " ms (" << viewMs / bareMs << "x)\n";
    serverThread.stop();
    return 0;
}
