// What the upload benchmarks share: the process's memory figures, and a local server that
// reads each request to its end without keeping it, then answers with a fixed JSON body.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace {

// A figure of /proc/self/status in kB (VmRSS:, VmHWM:), -1 when unreadable.
inline qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Brings the peak resident size (VmHWM:) down to the current one.
inline void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Reads each request to its end without keeping it, then answers with the body given.
class SinkServer : public QTcpServer {
public:
    explicit SinkServer(QByteArray answer) : answer_(std::move(answer)) {}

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
                    const QByteArray &body = answer_;
                    socket->write("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    *left = -1;
                }
            }
        });
    }

private:
    QByteArray answer_;
};

} // namespace
