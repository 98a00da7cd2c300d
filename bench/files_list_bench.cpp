// The drive's sections over listings of many entries (10,000 by default), as a server that
// ignores the limits asked for may send them: per section, the time from opening it to its view
// painted and the longest time the window went without answering meanwhile, beside the bare
// HTTP round trips of the section's listings with their JSON parse.
//   bench_files_list [count] [runs]
// Every listing is answered with `count` entries through the server's test controls; the server
// runs on a thread of its own, as a real server runs beside the program. Exits 1 when a section
// leaves the window without answering for 1 s or more.
#include "bench_measure.h"
#include "bench_server.h"
#include "core/api/mail_api_client.h"
#include "features/files/application/files_cubit.h"
#include "features/files/data/files_repository.h"
#include "features/files/presentation/files_screen.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Compared with the worst pause of any run, not with the time to paint. The test is strict, so a
// pause of exactly 1,000 ms misses the goal.
constexpr double kGoalMs = 1000;

// Each path is used twice: as the key under which the server gets its prepared answer, and as the
// target of the bare GET. The two must stay equal for the floor to measure the same listing.
const QString kRecent = QStringLiteral("/api/v1/drives/recent-items");
const QString kSharedWithMe = QStringLiteral("/api/v1/drives/shared-with-me");
const QString kStarred = QStringLiteral("/api/v1/starred");
const QString kChildren = QStringLiteral("/api/v1/drives/drv-perso/items/itm-root/children");
const QString kTrash = QStringLiteral("/api/v1/drives/drv-perso/trash");

// Every field follows from the index alone, so each run serves the same listing. Index 7 gives id
// "gen-7", "Fichier 00007.xlsx" (7 % 5 = 2), size 1007, folder "Dossier 7" and, being odd, not
// shared.
QJsonObject itemJson(int i)
{
    static const char *const kinds[][2] = {{"pdf", "application/pdf"},
                                           {"docx", "application/msword"},
                                           {"xlsx", "application/vnd.ms-excel"},
                                           {"png", "image/png"},
                                           {"mp4", "video/mp4"}};
    const auto &kind = kinds[i % 5];
    // Each entry is one minute older than the one before, so the listing runs from newest to
    // oldest: index 60 is dated 08:00 UTC. The LL suffix makes the product 64-bit.
    const QString at
        = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(-60LL * i).toString(Qt::ISODate);
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("gen-%1").arg(i)},
                       {QStringLiteral("name"), QStringLiteral("Fichier %1.%2")
                                                    .arg(i, 5, 10, QLatin1Char('0'))
                                                    .arg(QLatin1String(kind[0]))},
                       {QStringLiteral("type"), QStringLiteral("FILE")},
                       {QStringLiteral("driveId"), QStringLiteral("drv-perso")},
                       {QStringLiteral("parentId"), QStringLiteral("itm-root")},
                       {QStringLiteral("size"), 1000 + i},
                       {QStringLiteral("mimeType"), QString::fromLatin1(kind[1])},
                       {QStringLiteral("path"), QStringLiteral("Mes fichiers/Dossier %1").arg(i % 50)},
                       {QStringLiteral("updatedAt"), at},
                       {QStringLiteral("createdAt"), at},
                       {QStringLiteral("shared"), i % 2 == 0}};
}

QByteArray itemsBody(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(itemJson(i));
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact);
}

// Each entry from a sharer of its own: as many groups as entries in the people view.
QByteArray sharesBody(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(
            QJsonObject{{QStringLiteral("item"), itemJson(i)},
                        {QStringLiteral("sharedByUserId"), QStringLiteral("usr-%1").arg(i)},
                        {QStringLiteral("sharedAt"), itemJson(i).value(QStringLiteral("updatedAt"))}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact);
}

// One row of the table that main walks through. The view name must match the object name set on
// the widget, or the paint watch never sees it.
struct Section {
    FilesSection section;
    const char *name;
    QString view;         // the object name of the section's view
    QStringList listings; // what opening it asks the server for
};

// Notes the first paint of anything inside the view named `view`.
class ViewPaintWatch : public QObject {
public:
    // A filter on the application object sees the events of every widget, so the watch needs no
    // pointer to a view that may not exist yet. The QApplication must therefore outlive it.
    explicit ViewPaintWatch(QString view) : view_(std::move(view)) { qApp->installEventFilter(this); }
    ~ViewPaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    // The filter runs just before the event reaches its widget, but the flag is read only once
    // processEvents has returned, so the paint itself falls within the measured time. Returning
    // false lets every event through unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget check must come before the cast below, since the filter also sees objects
        // that are not widgets.
        if (painted || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // Climbing the parents makes a paint of any descendant count, whichever widget inside the
        // view is painted first.
        for (auto *w = static_cast<QWidget *>(watched); w; w = w->parentWidget())
            if (w->objectName() == view_) {
                painted = true;
                break;
            }
        return false;
    }

private:
    QString view_;
};

} // namespace

// Prepares the listings, starts the server, then takes each section in turn: first the floor from
// bare requests, then the runs through the real screen, each with a new window and cubit. A
// section's line is printed before the next begins, and one missed goal is enough to change the
// exit code.
int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // At least one run, even for 0 or text that is not a number, because the medians and the
    // maximum below need a sample.
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QTextStream out(stdout);

    const QByteArray items = itemsBody(count);
    const QByteArray shares = sharesBody(count);
    bench::AnsweringServer server;
    if (!server.start({{kRecent, items},
                       {kStarred, items},
                       {kChildren, items},
                       {kTrash, items},
                       {kSharedWithMe, shares}})) {
        out << "cannot listen\n";
        return 1;
    }
    const QString &token = server.token;
    const QUrl &origin = server.origin;

    auto repository = std::make_shared<FilesRepository>(server.apiClient());

    QNetworkAccessManager nam;
    // Runs on the same thread as the window, so it has to keep processing events for the reply to
    // advance. The parse belongs to the floor, and the count check reports an answer holding fewer
    // entries than were asked for without stopping the benchmark.
    const auto bareGet = [&](const QString &path) {
        QUrl url = origin;
        url.setPath(path);
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", ("Bearer " + token).toUtf8());
        QNetworkReply *reply = nam.get(request);
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
        if (doc.object().value(QStringLiteral("data")).toArray().size() < count)
            out << "short answer: " << path << "\n";
    };

    // The home section needs two listings, so its floor is the sum of two requests made one after
    // the other; the other sections have one each.
    const std::vector<Section> sections{
        {FilesSection::accueil, "home", QStringLiteral("filesHome"), {kSharedWithMe, kRecent}},
        {FilesSection::mesFichiers, "my files", QStringLiteral("filesList"), {kChildren}},
        {FilesSection::partage, "sharing", QStringLiteral("filesSharing"), {kSharedWithMe}},
        {FilesSection::favoris, "starred", QStringLiteral("filesList"), {kStarred}},
        {FilesSection::personnes, "people", QStringLiteral("filesPeople"), {kSharedWithMe}},
        {FilesSection::media, "media", QStringLiteral("filesMedia"), {kRecent}},
        {FilesSection::corbeille, "trash", QStringLiteral("filesTrash"), {kTrash}},
    };

    out << count << " entries in every listing\n";
    bool met = true;
    for (const Section &s : sections) {
        const double floorMs = bench::medianMs(runs, [&] {
            for (const QString &path : s.listings)
                bareGet(path);
        });
        std::vector<double> viewRuns;
        std::vector<double> pauseRuns;
        for (int run = 0; run < runs; ++run) {
            // On the stack and new for each run: the screen is its child and goes with it, so no
            // widget is carried into the next run.
            QWidget window;
            window.resize(1400, 900);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            window.show();
            // Lets the empty window handle its pending events first, so that showing it is not
            // charged to the section.
            QCoreApplication::processEvents();
            auto cubit = std::make_shared<FilesCubit>(repository);
            FilesScreen *screen = nullptr;
            bench::PauseWatch pauses;
            QElapsedTimer t;
            // Sections other than the home are measured as a switch from a page already open, so
            // the home is loaded first, off the clock.
            if (s.section != FilesSection::accueil) {
                screen = new FilesScreen(cubit, {}, &window);
                layout->addWidget(screen);
                while (!std::holds_alternative<FilesLoaded>(cubit->state()))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QElapsedTimer settle;
                settle.start();
                // Another 100 ms of events after the loaded state, so that work left over from the
                // home does not run into the measurement.
                while (settle.elapsed() < 100)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            // Installed only after the home has settled, so earlier paints cannot end the wait
            // below.
            ViewPaintWatch watch(s.view);
            t.start();
            pauses.start();
            if (screen) {
                screen->chooseSection(s.section);
            } else {
                // The home is what the page opens on.
                screen = new FilesScreen(cubit, {}, &window);
                layout->addWidget(screen);
            }
            // Events are processed in slices of about 1 ms, so the paint is noticed soon after it
            // happens. A view that does not paint ends the wait after 120 s, and that time is
            // recorded for the run.
            while (!watch.painted) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                if (t.elapsed() > 120000)
                    break;
            }
            viewRuns.push_back(bench::elapsedMs(t));
            // The window answering once the view shows: a few more ticks.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Stopped after the extra 100 ms, so a freeze just after the first paint counts as a
            // pause, though not in the time to paint recorded above.
            pauses.stop();
            pauseRuns.push_back(pauses.longest());
        }
        const double viewMs = bench::median(viewRuns);
        const double worstPause = *std::max_element(pauseRuns.begin(), pauseRuns.end());
        // The worst run decides, while the printed line also gives the median: pauses of 200, 300
        // and 1,100 ms have a median of 300 but miss the goal.
        const bool ok = worstPause < kGoalMs;
        met = met && ok;
        out << s.name << ": open to painted " << viewMs << " ms, floor (bare GET + JSON parse of "
            << s.listings.join(QStringLiteral(" + ")) << ") " << floorMs << " ms, ratio " << viewMs / floorMs
            << "x; longest pause " << bench::median(pauseRuns) << " ms (worst " << worstPause
            << " ms, goal under " << kGoalMs << " ms)" << (ok ? "" : "  OVER GOAL") << "\n";
        // Shows each section's result as soon as it is known, as a full benchmark can take long.
        out.flush();
    }
    server.thread.stop();
    return met ? 0 : 1;
}
