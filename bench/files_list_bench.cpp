// "Mes fichiers" over a folder of many items (5,000 by default): the time from opening the
// section to its rows painted, beside the bare HTTP round trip with its JSON parse and the
// repository's read of the same listing.
//   bench_files_list [count]
// The server runs on a thread of its own, as a real server runs beside the program.
#include "bench_measure.h"
#include "core/api/mail_api_client.h"
#include "features/files/application/files_cubit.h"
#include "features/files/data/files_repository.h"
#include "features/files/presentation/files_item_table.h"
#include "features/files/presentation/files_screen.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/drive_routes.h"
#include "localsuite/local_suite_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using bench::median;
using bench::medianMs;
using bench::PaintWatch;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    QTextStream out(stdout);

    QThread serverThread;
    serverThread.start();
    QObject serverSide;
    serverSide.moveToThread(&serverThread);
    std::unique_ptr<localsuite::LocalSuiteServer> server;
    QString token;
    QUrl origin;
    bool listening = false;
    QMetaObject::invokeMethod(
        &serverSide,
        [&] {
            server = std::make_unique<localsuite::LocalSuiteServer>();
            listening = server->start();
            if (!listening)
                return;
            const QDateTime now = server->now();
            server->db().transaction([&] {
                for (int i = 0; i < count; ++i)
                    localsuite::addDriveItem(*server, {.id = QStringLiteral("gen-%1").arg(i),
                                                       .driveId = QStringLiteral("drv-perso"),
                                                       .name = QStringLiteral("Fichier %1.pdf")
                                                                   .arg(i, 5, 10, QLatin1Char('0')),
                                                       .parentId = QStringLiteral("itm-root"),
                                                       .size = 1000 + i,
                                                       .mimeType = QStringLiteral("application/pdf"),
                                                       .updatedAt = now.addSecs(-60 * i)});
            });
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
    auto repository = std::make_shared<FilesRepository>(std::make_shared<MailApiClient>(http));

    QNetworkAccessManager nam;
    QUrl url = origin;
    url.setPath(QStringLiteral("/api/v1/drives/drv-perso/items/itm-root/children"));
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
        QCoro::waitFor(repository->loadChildren(QStringLiteral("drv-perso"), QStringLiteral("itm-root")));
    });

    std::vector<double> viewRuns;
    for (int run = 0; run < 7; ++run) {
        QWidget window;
        window.resize(1400, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto cubit = std::make_shared<FilesCubit>(repository);
        auto *screen = new FilesScreen(cubit, {}, &window);
        layout->addWidget(screen);
        window.show();
        while (!std::holds_alternative<FilesLoaded>(cubit->state()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer t;
        t.start();
        screen->chooseSection(FilesSection::mesFichiers);
        PaintWatch watch;
        FilesTable *table = nullptr;
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const auto *loaded = std::get_if<FilesLoaded>(&cubit->state());
            if (!table && loaded && loaded->section == FilesSection::mesFichiers) {
                for (FilesTable *candidate : screen->findChildren<FilesTable *>())
                    if (candidate->tableModel()->rowCount() >= count)
                        table = candidate;
                if (table)
                    table->viewport()->installEventFilter(&watch);
            }
        }
        viewRuns.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double viewMs = median(viewRuns);
    out << "folder of " << count << " items beside the demo root's own\n";
    out << "bare GET + JSON parse: " << bareMs << " ms\n";
    out << "repository read (models): " << repositoryMs << " ms\n";
    out << "open to painted rows: " << viewMs << " ms (" << viewMs / bareMs << "x the bare request)\n";
    stopServer();
    return 0;
}
