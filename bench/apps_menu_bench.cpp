// The ribbon's Applications menu over a catalogue of many apps (10,000 by default): the
// catalogue's load while the ribbon is shown, then a click on the Applications button to the
// menu's rows painted, and the longest time the window went without answering over both, beside
// the bare HTTP round trip of the catalogue with its JSON parse.
//   bench_apps_menu [count] [runs]
// The server answers the catalogue with `count` reading apps through its test controls, and
// runs on a thread of its own, as a real server runs beside the program. Exits 1 when the window
// goes 1 s or more without answering.
#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_actions.h"
#include "core/api/mail_api_client.h"
#include "features/account/data/account_repository.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/messages/data/message_repository.h"
#include "kit/http/http_client.h"
#include "kit/start_detached.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"

#include "bench_measure.h"
#include "bench_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// Serves one canned catalogue from another thread and times three things against it: the bare
// request with its parse, the load through the pane controller, and the click until the list
// paints. Each run of the main loop builds a fresh window, controller and ribbon, while the
// server, API client and repositories are shared between runs. The client side lives on the GUI
// thread, so waits pump events in short slices; a blocking wait would hold up replies, timers and
// paints alike. Medians are printed, but the worst pause decides the exit code.
Q_LOGGING_CATEGORY(lcAppsBench, "AppsMenuBench")

namespace {

constexpr double kGoalMs = 1000;

// Each app names READING as its surface, which the later check of readingApps() against `count`
// relies on. A count of 2 gives app-0 and app-1; 0 gives an empty list.
QByteArray catalogue(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("app-%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("Application number %1").arg(i)},
                                {QStringLiteral("description"),
                                 QStringLiteral("What application number %1 does with a message").arg(i)},
                                {QStringLiteral("iconKey"), QStringLiteral("talk")},
                                {QStringLiteral("surfaces"), QJsonArray{QStringLiteral("READING")}}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact);
}

// Notes the first paint of the menu's list of apps.
class ListPaintWatch : public QObject {
public:
    // Filtering on the application sees events for every widget, so the watch can be in place
    // before the menu's list exists.
    ListPaintWatch() { qApp->installEventFilter(this); }
    ~ListPaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once painted is true it stays so, hence a new watch for each run. The widget check also
        // makes the cast below valid.
        if (painted || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // A list view draws on its viewport, so the paint event arrives at that child and the list
        // is its parent.
        if (auto *list = qobject_cast<QListView *>(static_cast<QWidget *>(watched)->parentWidget()))
            painted = list->objectName() == QLatin1String("ribbonAppsList");
        // False lets the event go on to the widget. The flag is therefore set just before the
        // drawing, which still ends inside the same processEvents call and so counts in the
        // measured time.
        return false;
    }
};

// A menu opens as a window of its own, so it is looked for among the top-level widgets, not under
// the ribbon. Null when none is visible.
QMenu *openMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w);
            menu && menu->objectName() == QLatin1String("ribbonAppsMenu") && menu->isVisible())
            return menu;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // At least one run, because the median and the worst pause both read an element of their
    // vectors. Text that is not a number becomes 0 and so also gives one run.
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QTextStream out(stdout);
    const QString account = QStringLiteral("acc-1");
    const QString path = QStringLiteral("/api/v1/accounts/acc-1/apps");

    const QByteArray body = catalogue(count);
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
    const double bareMs = bench::medianMs(runs, [&] {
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

    std::vector<double> loadRuns;
    std::vector<double> menuRuns;
    std::vector<double> pauseRuns;
    for (int run = 0; run < runs; ++run) {
        QWidget window;
        new QVBoxLayout(&window);
        AppPaneController pane(accounts);
        ribbon::MailRibbon::Sources sources;
        sources.messages = messages;
        sources.accounts = accounts;
        sources.appPane = &pane;
        ribbon::RibbonHooks hooks = ribbon::MailRibbon::defaultHooks(
            &window, [](const QString &) {}, [] { return QStringLiteral("/mail/INBOX"); });
        // Notices are swallowed so that they add nothing to the window during a run.
        hooks.notify = [](QString, bool) {};
        auto *mailRibbon = new ribbon::MailRibbon(sources, hooks);
        // The layout hands the ribbon to the window, which deletes it at the end of the run.
        window.layout()->addWidget(mailRibbon);
        window.resize(1400, 700);
        window.show();
        // Lets the first show and layout finish before the pause watch starts, so their cost is
        // not counted.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        bench::PauseWatch pauses;
        pauses.start();
        QElapsedTimer t;
        t.start();
        kit::startDetached(pane.loadCatalog(account), lcAppsBench());
        while (!pane.catalogAnswered())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        loadRuns.push_back(bench::elapsedMs(t));
        if (pane.readingApps().size() < count)
            out << "short catalogue\n";
        // The Applications button, shown once the catalogue offers apps.
        QWidget *button = nullptr;
        // Looked up again on each pass, since the button may not exist or be visible right after
        // the answer. The pause watch keeps running here.
        while (!button || !button->isVisible()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            button = mailRibbon->findChild<QWidget *>(QStringLiteral("ribbonAppsButton"));
        }
        // Work still queued from the button's appearance runs now, outside the click's time but
        // still under the pause watch.
        settle.restart();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        // Installed before the click, as the list could paint while the events below are being
        // delivered.
        ListPaintWatch watch;
        t.restart();
        const QPoint at = button->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent runs the handlers before it returns, so their work falls within the timer
        // restarted above.
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
        // After two minutes without a paint the wait ends, and the time elapsed is what gets
        // recorded.
        while (!watch.painted && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        menuRuns.push_back(bench::elapsedMs(t));
        // A pause is noted only at the next tick, so the loop must turn a little longer for the
        // gap around the paint to be counted before stop().
        settle.restart();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pauses.stop();
        pauseRuns.push_back(pauses.longest());
        // Closed here so that an open popup does not carry over into the next run.
        if (QMenu *menu = openMenu())
            menu->close();
        QCoreApplication::processEvents();
    }
    const double loadMs = bench::median(loadRuns);
    const double menuMs = bench::median(menuRuns);
    // The goal is held against the worst run, not the median: pauses of 20, 30 and 1200 ms have a
    // median of 30 but still exit with 1.
    const double worstPause = *std::max_element(pauseRuns.begin(), pauseRuns.end());
    const bool met = worstPause < kGoalMs;
    out << count << " apps in the catalogue\n";
    out << "bare GET + JSON parse (floor): " << bareMs << " ms\n";
    out << "catalogue loaded with the ribbon shown: " << loadMs << " ms (" << loadMs / bareMs
        << "x the floor)\n";
    out << "click to the menu's rows painted: " << menuMs << " ms\n";
    out << "longest pause of the window over both: " << bench::median(pauseRuns) << " ms (median of " << runs
        << " runs, worst " << worstPause << " ms, goal under " << kGoalMs << " ms)"
        << (met ? "" : "  OVER GOAL") << "\n";
    server.thread.stop();
    return met ? 0 : 1;
}
