// Memory while an Outlook archive is imported: the archive goes out of its file piece by
// piece, so the process grows by the network buffers, not by the archive.
//   bench_pst_import_memory [megabytes]   (1024 by default)
// The archive is generated (it starts with "!BDN"), sent through AccountRepository::importPst
// to a local sink answering the server's report, and the resident size is sampled against its
// idle figure. It fails when the import grows the process by 50 MB or more.
#include "core/api/mail_api_client.h"
#include "features/account/data/account_repository.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"
#include "upload_sink.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

QCoro::Task<> importArchive(AccountRepository &repository, QString path, bool *ok)
{
    try {
        co_await repository.importPst(QStringLiteral("acc-1"), path);
        *ok = true;
    } catch (...) {
        *ok = false;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.pst"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        QByteArray chunk(1 << 20, 'p');
        chunk.replace(0, 4, "!BDN");
        for (qint64 i = 0; i < megabytes; ++i) {
            f.write(chunk);
            chunk.replace(0, 4, "pppp");
        }
    }

    SinkServer sink(
        R"({"data":{"basePath":"Import PST/bench","foldersResolved":1,"messagesCreated":0,)"
        R"("messagesOverwritten":0,"messagesSkipped":0,"messagesFailed":0,"durationMs":1,"errors":[]}})");
    sink.listen(QHostAddress::LocalHost);
    auto http = std::make_shared<kit::HttpClient>(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.serverPort())));
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(QStringLiteral("bench")));
    AccountRepository repository(std::make_shared<MailApiClient>(http));

    resetPeakResident();
    const qint64 idleKb = statusKb("VmRSS:");
    qint64 peakKb = idleKb;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakKb = std::max(peakKb, statusKb("VmRSS:")); });
    sampler.start(10);

    bool ok = false;
    QElapsedTimer timer;
    timer.start();
    auto task = importArchive(repository, path, &ok);
    app.exec();
    peakKb = std::max(peakKb, statusKb("VmHWM:"));
    const qint64 growthMb = (peakKb - idleKb) / 1024;
    out << "importing a " << megabytes << " MB archive: " << (ok ? "ok" : "FAILED") << " in "
        << timer.elapsed() << " ms, server read " << sink.received << " bytes; idle RSS " << idleKb / 1024
        << " MB, peak " << peakKb / 1024 << " MB, growth " << growthMb << " MB\n";
    const bool met = ok && sink.received == megabytes * (1 << 20) && growthMb < 50;
    out << "goal: growth under 50 MB above idle, whole archive sent: " << (met ? "met" : "NOT MET") << '\n';
    return met ? 0 : 1;
}
