// Memory while a large file is attached: the upload goes out of the file piece by piece, so
// the process grows by the network buffers, not by the file. A local sink answers like the
// attachment route after reading (and dropping) the whole request.
//   bench_attachment_upload [megabytes]
// Each run measures two uploads of the same file, each in a fresh child process so that one
// cannot lend the other its heap: the streamed path, and the whole file read into memory
// first (the reference). It fails when the streamed upload grows the process by 50 MB or more.
#include "core/api/mail_api_client.h"
#include "features/messages/data/message_repository.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"
#include "upload_sink.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

struct Measure {
    bool ok = false;
    qint64 ms = 0;
    qint64 received = 0;
    qint64 idleKb = 0;
    qint64 peakKb = 0;
    qint64 growthMb() const { return (peakKb - idleKb) / 1024; }
};

QCoro::Task<> upload(MessageRepository &repository, QString path, bool whole, bool *ok)
{
    try {
        if (whole) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the file");
            co_await repository.uploadAttachment(QStringLiteral("acc-1"), QStringLiteral("m-1"), f.readAll(),
                                                 QStringLiteral("big.bin"));
        } else {
            co_await repository.uploadAttachmentFile(QStringLiteral("acc-1"), QStringLiteral("m-1"), path,
                                                     QStringLiteral("big.bin"));
        }
        *ok = true;
    } catch (...) {
        *ok = false;
    }
    QCoreApplication::quit();
}

// One upload in this process, from an idle state where everything is set up.
Measure measureHere(QCoreApplication &app, const QString &path, bool whole)
{
    SinkServer sink(R"({"data":{"id":"att-1","messageId":"m-1","filename":"big.bin",)"
                    R"("contentType":"application/octet-stream","sizeBytes":1}})");
    sink.listen(QHostAddress::LocalHost);
    auto http = std::make_shared<kit::HttpClient>(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.serverPort())));
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(QStringLiteral("bench")));
    MessageRepository repository(std::make_shared<MailApiClient>(http));

    resetPeakResident();
    Measure m;
    m.idleKb = statusKb("VmRSS:");
    qint64 sampledPeakKb = m.idleKb;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { sampledPeakKb = std::max(sampledPeakKb, statusKb("VmRSS:")); });
    sampler.start(10);

    QElapsedTimer timer;
    timer.start();
    auto task = upload(repository, path, whole, &m.ok);
    app.exec();
    m.ms = timer.elapsed();
    m.peakKb = std::max(statusKb("VmHWM:"), sampledPeakKb);
    m.received = sink.received;
    return m;
}

// The same measure in a child process (this program with "--child").
Measure measureInChild(const QString &path, qint64 megabytes, bool whole)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::number(megabytes), QStringLiteral("--child"),
                 whole ? QStringLiteral("whole") : QStringLiteral("streamed"), path});
    Measure m;
    if (!child.waitForFinished(600000))
        return m;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() == 6 && fields.at(0) == "measure") {
        m.ok = fields.at(1) == "1";
        m.ms = fields.at(2).toLongLong();
        m.received = fields.at(3).toLongLong();
        m.idleKb = fields.at(4).toLongLong();
        m.peakKb = fields.at(5).toLongLong();
    }
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 && !args.at(1).startsWith(QLatin1String("--"))
                                 ? args.at(1).toLongLong()
                                 : 200;
    QTextStream out(stdout);

    const qsizetype childAt = args.indexOf(QStringLiteral("--child"));
    if (childAt >= 0 && childAt + 2 < args.size()) {
        const Measure m = measureHere(app, args.at(childAt + 2),
                                      args.at(childAt + 1) == QLatin1String("whole"));
        out << "measure " << int(m.ok) << ' ' << m.ms << ' ' << m.received << ' ' << m.idleKb << ' '
            << m.peakKb << '\n';
        return 0;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        QByteArray chunk(1 << 20, 'x');
        for (qint64 i = 0; i < megabytes; ++i)
            f.write(chunk);
    }
    const Measure streamed = measureInChild(path, megabytes, false);
    const Measure whole = measureInChild(path, megabytes, true);
    const auto line = [&](const char *what, const Measure &m) {
        out << what << ": " << (m.ok ? "ok" : "FAILED") << " in " << m.ms << " ms, server read " << m.received
            << " bytes; idle RSS " << m.idleKb / 1024 << " MB, peak " << m.peakKb / 1024 << " MB, growth "
            << m.growthMb() << " MB\n";
    };
    out << "attaching a " << megabytes << " MB file\n";
    line("  streamed from the file", streamed);
    line("  whole file in memory  ", whole);
    const bool met = streamed.ok && whole.ok && streamed.growthMb() < 50;
    out << "goal: streamed growth under 50 MB above idle: " << (met ? "met" : "NOT MET") << '\n';
    return met ? 0 : 1;
}
