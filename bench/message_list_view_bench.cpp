// The message list view over a large folder of the local suite server (100,000 messages by
// default): the time from asking the first page to its rows painted, beside the bare HTTP
// round trip and JSON parse of the same page; the time to paint one screen of rows; the
// memory taken while scrolling 10,000 loaded rows.
//   bench_message_list_view [count] [rows to scroll]
// The server runs on a thread of its own, as a real server runs beside the program: what the
// window does while a request is out overlaps the server's work instead of delaying it.
#include "core/api/mail_api_client.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"
#include "kit/http/http_client.h"
#include "l10n/l10n.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_generator.h"
#include "localsuite/server_thread.h"

#include "bench_measure.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScrollBar>
#include <QTextStream>
#include <QVBoxLayout>

#include <vector>

namespace {

// Resident memory in MB (Linux).
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// Stops at the first paint of the rows once the list holds a loaded page.
// Notes, on the clock started with the request, when the holder announced the loaded page and
// when the rows' paint began.
class RowsPaintProbe : public QObject {
public:
    bool armed = false;
    bool painted = false;
    QElapsedTimer clock;
    double loadedMs = 0;
    double paintStartMs = 0;

    void arm(bool loaded)
    {
        if (loaded && !armed && clock.isValid())
            loadedMs = clock.nsecsElapsed() / 1e6;
        armed = loaded;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && !painted && event->type() == QEvent::Paint) {
            painted = true;
            if (clock.isValid())
                paintStartMs = clock.nsecsElapsed() / 1e6;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Waits, handling events, until the probe saw the rows painted (the paint itself has then
// run: it is handled within the same pass of the event loop).
void waitForRowsPainted(RowsPaintProbe &probe)
{
    while (!probe.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100'000;
    const int scrollRows = args.size() > 2 ? args.at(2).toInt() : 10'000;
    QTextStream out(stdout);

    // The server, its database and its generated folder live on the server's thread.
    localsuite::ServerThread<localsuite::LocalSuiteServer> serverThread;
    auto &server = serverThread.server;
    localsuite::MessageGenerationSpec spec;
    spec.accountId = QStringLiteral("acc-1");
    spec.folderId = QStringLiteral("acc-1-archive");
    spec.count = count;
    bool listening = false;
    int written = 0;
    QString token;
    QUrl origin;
    serverThread.run([&] {
        localsuite::Options options;
        options.seed = QStringLiteral("minimal");
        server = std::make_unique<localsuite::LocalSuiteServer>(options);
        listening = server->start();
        if (!listening)
            return;
        written = localsuite::MailboxGenerator(*server).generate(spec);
        token = server->auth().issueAccessToken(QStringLiteral("u-1"));
        origin = server->origin();
    });
    if (!listening) {
        out << "cannot listen\n";
        serverThread.stop();
        return 1;
    }
    out << "folder of " << written << " messages\n";

    auto http = std::make_shared<kit::HttpClient>(origin);
    http->setHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    auto repository = std::make_shared<MessageRepository>(std::make_shared<MailApiClient>(http));

    // The bare round trip: one GET of the first page and its JSON parse, nothing else.
    QNetworkAccessManager nam;
    QUrl url = origin;
    url.setPath(QStringLiteral("/api/v1/accounts/acc-1/folders/acc-1-archive/messages"));
    url.setQuery(QStringLiteral("size=%1").arg(MessageListCubit::pageSize));
    // Where the time of the view's figure goes: each step of the first page alone.
    const double pageMs = bench::medianMs(20, [&] {
        QCoro::waitFor(repository->listFolderMessages(QStringLiteral("acc-1"), spec.folderId,
                                                      MessageListCubit::pageSize, {}));
    });
    const double pinnedMs = bench::medianMs(20, [&] {
        QCoro::waitFor(repository->listPinned(QStringLiteral("acc-1"), spec.folderId));
    });
    QObject holderOnly;
    auto *bareCubit = new MessageListCubit(repository, QStringLiteral("acc-1"), spec.folderId, {},
                                           &holderOnly);
    const double holderMs = bench::medianMs(20, [&] { QCoro::waitFor(bareCubit->load()); });
    out << "steps: page through the repository " << pageMs << " ms; pinned messages " << pinnedMs
        << " ms; holder load without a view " << holderMs << " ms\n";

    // The window's root provides the catalogue to the views below it, as the program's does.
    QWidget host;
    new L10n(&host);
    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
    host.resize(430, 900);
    host.show();
    QCoreApplication::processEvents();

    // The first page of a folder as the window opens it: a new holder and a new list view,
    // shown (in the loading state) before the clock starts; then the page asked for, until
    // the rows are painted.
    const auto openList = [&](MessageListCubit *&cubit, MessageListView *&view, RowsPaintProbe &probe) {
        cubit = new MessageListCubit(repository, QStringLiteral("acc-1"), spec.folderId, {}, &host);
        view = new MessageListView(QStringLiteral("ARCHIVE"), std::nullopt);
        host.layout()->addWidget(view);
        view->rows()->viewport()->installEventFilter(&probe);
        QObject::connect(cubit, &kit::CubitBase::changed, &probe, [&probe, cubit] {
            probe.arm(std::holds_alternative<MessageListLoaded>(cubit->state()));
        });
        QCoreApplication::processEvents();
    };
    const auto bareOnce = [&] {
        QElapsedTimer t;
        t.start();
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        Q_UNUSED(doc);
        reply->deleteLater();
        return t.nsecsElapsed() / 1e6;
    };

    // The two are taken in turns, so that both see the same load of the machine.
    std::vector<double> firstTimes;
    std::vector<double> bareTimes;
    std::vector<double> loadedTimes;
    std::vector<double> paintStartTimes;
    for (int i = 0; i < 30; ++i) {
        bareTimes.push_back(bareOnce());
        MessageListCubit *fresh = nullptr;
        MessageListView *freshView = nullptr;
        RowsPaintProbe freshProbe;
        openList(fresh, freshView, freshProbe);
        freshProbe.clock.start();
        QCoro::Task<> load = fresh->load();
        waitForRowsPainted(freshProbe);
        firstTimes.push_back(freshProbe.clock.nsecsElapsed() / 1e6);
        loadedTimes.push_back(freshProbe.loadedMs);
        paintStartTimes.push_back(freshProbe.paintStartMs);
        QCoro::waitFor(std::move(load));
        delete freshView;
        delete fresh;
    }
    const double firstMs = bench::median(firstTimes);
    const double bareMs = bench::median(bareTimes);
    out << "first page to rows painted (new list): median " << firstMs
        << " ms; bare HTTP + JSON of the same page: median " << bareMs << " ms (ratio "
        << (bareMs > 0 ? firstMs / bareMs : 0) << ", target at most 2)\n";
    out << "  of which: page announced by the holder at " << bench::median(loadedTimes)
        << " ms; rows' paint begun at " << bench::median(paintStartTimes) << " ms (medians)\n";

    // A reload of the shown list through the loading state (a filter or sort change, a retry).
    MessageListCubit *cubit = nullptr;
    MessageListView *view = nullptr;
    RowsPaintProbe probe;
    openList(cubit, view, probe);
    QCoro::waitFor(cubit->load());
    QCoreApplication::processEvents();
    const double reloadMs = bench::medianMs(20, [&] {
        probe.painted = false;
        QCoro::Task<> load = cubit->load();
        waitForRowsPainted(probe);
        QCoro::waitFor(std::move(load));
    });
    out << "reload of the shown list to rows painted: median " << reloadMs << " ms\n";

    const double paintMs = bench::medianMs(50, [&] { view->rows()->viewport()->repaint(); });
    out << "one screen of rows painted: median " << paintMs << " ms\n";

    // Load pages until the list holds the rows to scroll, then scroll through them.
    const double beforePages = residentMb();
    while (true) {
        const auto *loaded = std::get_if<MessageListLoaded>(&cubit->state());
        if (!loaded || !loaded->hasMore || loaded->messages.size() >= scrollRows)
            break;
        QCoro::waitFor(cubit->loadMore());
    }
    QCoreApplication::processEvents();
    const int rows = view->model()->rowCount();
    QScrollBar *bar = view->rows()->verticalScrollBar();
    bar->setValue(0);
    view->rows()->viewport()->repaint();
    const double before = residentMb();
    QElapsedTimer scroll;
    scroll.start();
    int screens = 0;
    for (int value = 0; value <= bar->maximum(); value += view->rows()->viewport()->height()) {
        bar->setValue(value);
        view->rows()->viewport()->repaint();
        ++screens;
    }
    const double after = residentMb();
    out << "scrolled " << rows << " rows (" << screens << " screens) in " << scroll.elapsed()
        << " ms; resident memory " << before << " MB -> " << after << " MB (growth " << (after - before)
        << " MB, target at most 30); loading those pages took " << (before - beforePages) << " MB\n";
    delete view;
    serverThread.stop();
    return 0;
}
