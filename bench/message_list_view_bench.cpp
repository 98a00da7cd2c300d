// The message list view over a large folder of the local suite server (100,000 messages by
// default): the time from asking the first page to its rows painted, beside the bare HTTP
// round trip and JSON parse of the same page; the time to paint one screen of rows; the
// memory taken while scrolling 10,000 loaded rows.
//   bench_message_list_view [count] [rows to scroll]
#include "core/api/mail_api_client.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_generator.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTextStream>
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
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// Resident memory in MB (Linux).
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100'000;
    const int scrollRows = args.size() > 2 ? args.at(2).toInt() : 10'000;
    QTextStream out(stdout);

    localsuite::Options options;
    options.seed = QStringLiteral("minimal");
    localsuite::LocalSuiteServer server(options);
    if (!server.start()) {
        out << "cannot listen\n";
        return 1;
    }
    localsuite::MessageGenerationSpec spec;
    spec.accountId = QStringLiteral("acc-1");
    spec.folderId = QStringLiteral("acc-1-archive");
    spec.count = count;
    const int written = localsuite::MailboxGenerator(server).generate(spec);
    out << "folder of " << written << " messages\n";

    const QString token = server.auth().issueAccessToken(QStringLiteral("u-1"));
    auto http = std::make_shared<kit::HttpClient>(server.origin());
    http->setHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    auto repository = std::make_shared<MessageRepository>(std::make_shared<MailApiClient>(http));

    // The bare round trip: one GET of the first page and its JSON parse, nothing else.
    QNetworkAccessManager nam;
    QUrl url = server.origin();
    url.setPath(QStringLiteral("/api/v1/accounts/acc-1/folders/acc-1-archive/messages"));
    url.setQuery(QStringLiteral("limit=%1").arg(MessageListCubit::pageSize));
    const double bareMs = medianMs(20, [&] {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        Q_UNUSED(doc);
        reply->deleteLater();
    });

    // Where the time of the view's figure goes: each step of the first page alone.
    const double pageMs = medianMs(20, [&] {
        QCoro::waitFor(repository->listFolderMessages(QStringLiteral("acc-1"), spec.folderId,
                                                      MessageListCubit::pageSize, {}));
    });
    const double pinnedMs = medianMs(20, [&] {
        QCoro::waitFor(repository->listPinned(QStringLiteral("acc-1"), spec.folderId));
    });
    QObject holderOnly;
    auto *bareCubit = new MessageListCubit(repository, QStringLiteral("acc-1"), spec.folderId, {},
                                           &holderOnly);
    const double holderMs = medianMs(20, [&] { QCoro::waitFor(bareCubit->load()); });
    out << "steps: page through the repository " << pageMs << " ms; pinned messages " << pinnedMs
        << " ms; holder load without a view " << holderMs << " ms\n";

    QWidget host;
    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
    auto *cubit = new MessageListCubit(repository, QStringLiteral("acc-1"), spec.folderId, {}, &host);
    auto *view = new MessageListView(QStringLiteral("ARCHIVE"), std::nullopt);
    host.layout()->addWidget(view);
    host.resize(430, 900);
    host.show();
    QCoreApplication::processEvents();

    // Asked through the loading state, the answer laid out and the rows painted.
    const double viewMs = medianMs(20, [&] {
        QCoro::waitFor(cubit->load());
        QCoreApplication::processEvents();
        view->rows()->viewport()->repaint();
    });
    out << "first page to rows painted: median " << viewMs
        << " ms; bare HTTP + JSON of the same page: median " << bareMs << " ms (ratio "
        << (bareMs > 0 ? viewMs / bareMs : 0) << ", target at most 2)\n";

    const double paintMs = medianMs(50, [&] { view->rows()->viewport()->repaint(); });
    out << "one screen of rows painted: median " << paintMs << " ms\n";

    // Load pages until the list holds the rows to scroll, then scroll through them.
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
        << " MB, target at most 30)\n";
    return 0;
}
