// Memory while a large file is attached: the upload goes out of the file piece by piece, so
// the process grows by the network buffers, not by the file. A local sink answers like the
// attachment route after reading (and dropping) the whole request.
//   bench_attachment_upload [megabytes] [--in-memory]
// --in-memory sends the same file through the byte-array path, for comparison.
#include "core/api/mail_api_client.h"
#include "features/messages/data/message_repository.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Reads each request to its end without keeping it, then answers one attachment.
class SinkServer : public QTcpServer {
public:
    qint64 received = 0;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto header = std::make_shared<QByteArray>();
        auto left = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, header, left] {
            while (socket->bytesAvailable() > 0) {
                if (*left < 0) {
                    header->append(socket->read(4096));
                    const qsizetype end = header->indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    qint64 length = 0;
                    for (const QByteArray &line : header->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    const qint64 already = header->size() - (end + 4);
                    received += already;
                    *left = length - already;
                    header->clear();
                } else {
                    const QByteArray chunk = socket->read(std::min<qint64>(*left, 1 << 16));
                    received += chunk.size();
                    *left -= chunk.size();
                }
                if (*left == 0) {
                    const QByteArray body = R"({"data":{"id":"att-1","messageId":"m-1","filename":"big.bin",)"
                                            R"("contentType":"application/octet-stream","sizeBytes":1}})";
                    socket->write("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    *left = -1;
                }
            }
        });
    }
};

QCoro::Task<> run(MessageRepository &repository, QString path, bool inMemory, bool *ok)
{
    try {
        if (inMemory) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 && !args.at(1).startsWith(QLatin1String("--"))
                                 ? args.at(1).toLongLong()
                                 : 200;
    const bool inMemory = args.contains(QStringLiteral("--in-memory"));
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, 'x');
        for (qint64 i = 0; i < megabytes; ++i)
            f.write(chunk);
    }
    SinkServer sink;
    sink.listen(QHostAddress::LocalHost);
    auto http = std::make_shared<kit::HttpClient>(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.serverPort())));
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(QStringLiteral("bench")));
    MessageRepository repository(std::make_shared<MailApiClient>(http));

    // Idle: everything set up, nothing sent yet; then the peak is measured from here on.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak resident size to the current one
    clear.close();
    const qint64 idleKb = statusKb("VmRSS:");
    qint64 sampledPeakKb = idleKb;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { sampledPeakKb = std::max(sampledPeakKb, statusKb("VmRSS:")); });
    sampler.start(10);

    bool ok = false;
    QElapsedTimer timer;
    timer.start();
    auto task = run(repository, path, inMemory, &ok);
    app.exec();
    const qint64 peakKb = std::max(statusKb("VmHWM:"), sampledPeakKb);
    out << "upload of " << megabytes << " MB (" << (inMemory ? "in memory" : "streamed from the file")
        << "): " << (ok ? "ok" : "FAILED") << " in " << timer.elapsed() << " ms, server read "
        << sink.received << " bytes\n";
    out << "idle RSS " << idleKb / 1024 << " MB, peak RSS " << peakKb / 1024 << " MB, growth "
        << (peakKb - idleKb) / 1024 << " MB (goal: under 50 MB)\n";
    return ok ? 0 : 1;
}
