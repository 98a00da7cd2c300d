/*
 * Drives one session whose state is kept in connected_ and finished_. activate() opens the socket,
 * onOpen() sends CONNECT, and received bytes go through the decoder to onFrame(), which turns them
 * into the connected and message signals. Socket errors, closes, time-outs and bad input all meet
 * in end(), which lets the first reason through and drops later ones. finished_ is never reset, so
 * another session needs a new object.
 */
#include "kit/stomp/stomp_client.h"

#include "kit/stomp/stomp_codec.h"

#include <QWebSocket>

namespace kit {

namespace {

// "x,y" of a heart-beat header; 0,0 when absent or unreadable.
std::pair<qint64, qint64> beats(const std::optional<QString> &header)
{
    if (!header)
        return {0, 0};
    // "10000, 20000" gives {10000, 20000}; "10000" alone or a negative part gives {0, 0}, which
    // turns both directions off.
    const QStringList parts = header->split(QLatin1Char(','));
    if (parts.size() != 2)
        return {0, 0};
    bool ok1 = false, ok2 = false;
    const qint64 x = parts[0].trimmed().toLongLong(&ok1);
    const qint64 y = parts[1].trimmed().toLongLong(&ok2);
    if (!ok1 || !ok2 || x < 0 || y < 0)
        return {0, 0};
    return {x, y};
}

} // namespace

StompClient::StompClient(Config config, QObject *parent) : QObject(parent), config_(std::move(config))
{
    // These two fire once per start; sendBeat_ keeps repeating until stopTimers().
    connectTimer_.setSingleShot(true);
    watchBeat_.setSingleShot(true);
    QObject::connect(&connectTimer_, &QTimer::timeout, this,
                     [this] { end(End::connectTimeout, QStringLiteral("no CONNECTED frame in time")); });
    QObject::connect(&watchBeat_, &QTimer::timeout, this,
                     [this] { end(End::silentPeer, QStringLiteral("the server went silent")); });
    QObject::connect(&sendBeat_, &QTimer::timeout, this, [this] {
        if (socket_)
            socket_->sendTextMessage(QString::fromLatin1(StompCodec::heartBeat()));
    });
}

StompClient::~StompClient()
{
    // Signals are cut before abort(), so the closing socket cannot call back into an object being
    // destroyed.
    finished_ = true;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

std::chrono::milliseconds StompClient::scaled(std::chrono::milliseconds nominal) const
{
    return config_.scale ? config_.scale(nominal) : nominal;
}

void StompClient::activate()
{
    // finished_ is tested as well because socket_ falls back to null once the old socket is
    // deleted, and would then let an ended session reopen.
    if (socket_ || finished_)
        return;
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QObject::connect(socket_, &QWebSocket::connected, this, &StompClient::onOpen);
    QObject::connect(socket_, &QWebSocket::textMessageReceived, this,
                     [this](const QString &text) { onBytes(text.toUtf8()); });
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, this, &StompClient::onBytes);
    // Qt reports one failure as error() and then disconnected(): the first one ends
    // the session, the other finds it finished.
    QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) { end(End::socketError, socket_->errorString()); });
    QObject::connect(socket_, &QWebSocket::disconnected, this, [this] {
        QString detail = QStringLiteral("closed");
        if (socket_ && socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal)
            detail = QStringLiteral("closed (%1)").arg(int(socket_->closeCode()));
        end(End::socketClosed, detail);
    });
    if (config_.connectTimeout.count() > 0)
        connectTimer_.start(scaled(config_.connectTimeout));
    socket_->open(config_.url);
}

void StompClient::onOpen()
{
    StompFrame connect{QStringLiteral("CONNECT"), {}, {}};
    connect.addHeader(QStringLiteral("accept-version"), QStringLiteral("1.0,1.1,1.2"));
    connect.addHeader(QStringLiteral("heart-beat"), QStringLiteral("%1,%2")
                                                        .arg(config_.heartBeatOutgoing.count())
                                                        .arg(config_.heartBeatIncoming.count()));
    for (const auto &[name, value] : config_.connectHeaders)
        connect.addHeader(name, value);
    send(connect);
    connectSent_ = true;
}

void StompClient::onBytes(const QByteArray &bytes)
{
    if (finished_)
        return;
    // The interval stays 0 until onFrame() has negotiated a server beat, so without one the
    // silence timer never starts.
    if (watchBeat_.interval() > 0 && connected_)
        watchBeat_.start(); // any byte from the server shows it is alive
    const StompDecoder::Result result = decoder_.feed(bytes);
    for (const StompFrame &frame : result.frames) {
        onFrame(frame);
        // An ERROR frame, or a signal handler that calls deactivate(), ends the session here; the
        // remaining frames of the chunk are then dropped.
        if (finished_)
            return;
    }
    // Checked last: the whole frames read ahead of the bad input have been delivered by now.
    if (!result.error.isEmpty())
        end(End::protocolError, result.error);
}

void StompClient::onFrame(const StompFrame &frame)
{
    if (frame.command == QLatin1String("CONNECTED")) {
        // A repeated CONNECTED must not renegotiate the beats or signal again.
        if (connected_)
            return;
        connected_ = true;
        connectTimer_.stop();
        // Heart-beat negotiation: each side beats at the slower of what one offers and the
        // other wants; 0 on either side turns that direction off.
        const auto [serverSends, serverWants] = beats(frame.header(QStringLiteral("heart-beat")));
        const qint64 out = config_.heartBeatOutgoing.count();
        const qint64 in = config_.heartBeatIncoming.count();
        // With 15000 offered here and 20000 wanted by the server, a beat leaves every 20000 ms
        // before scaling.
        if (out > 0 && serverWants > 0)
            sendBeat_.start(scaled(std::chrono::milliseconds(std::max(out, serverWants))));
        // With 15000 wanted here and 10000 offered by the server, the period is 15000 and the
        // silence limit 30000 ms before scaling.
        if (in > 0 && serverSends > 0) {
            // Twice the period leaves room for a late beat.
            watchBeat_.setInterval(scaled(std::chrono::milliseconds(2 * std::max(in, serverSends))));
            watchBeat_.start();
        }
        Q_EMIT connected(frame);
        return;
    }
    if (frame.command == QLatin1String("ERROR")) {
        end(End::stompError, frame.header(QStringLiteral("message")).value_or(QString()), frame);
        return;
    }
    // MESSAGE frames before CONNECTED, and other commands such as RECEIPT, are ignored.
    if (frame.command == QLatin1String("MESSAGE") && connected_)
        Q_EMIT message(frame.header(QStringLiteral("subscription")).value_or(QString()), frame);
}

void StompClient::end(End reason, const QString &detail, const StompFrame &frame)
{
    if (finished_)
        return;
    // Set before the teardown, so that a call coming back in during it returns at once.
    finished_ = true;
    connected_ = false;
    stopTimers();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        // Deferred because end() can run inside one of this socket's own signals.
        socket_->deleteLater();
    }
    // Emitted once the state is settled: a handler already finds isConnected() false and the
    // timers stopped.
    Q_EMIT ended(reason, detail, frame);
}

void StompClient::deactivate()
{
    if (finished_)
        return;
    finished_ = true;
    stopTimers();
    if (!socket_)
        return;
    socket_->disconnect(this);
    // Written straight to the socket, since send() drops everything once finished_ is set.
    if (connected_)
        socket_->sendTextMessage(
            QString::fromUtf8(StompCodec::encode(StompFrame{QStringLiteral("DISCONNECT"), {}, {}})));
    connected_ = false;
    socket_->close();
    socket_->deleteLater();
}

void StompClient::stopTimers()
{
    connectTimer_.stop();
    sendBeat_.stop();
    watchBeat_.stop();
}

void StompClient::send(const StompFrame &frame)
{
    if (socket_ && !finished_)
        socket_->sendTextMessage(QString::fromUtf8(StompCodec::encode(frame)));
}

QString StompClient::subscribe(const QString &destination)
{
    // Ids run sub-0, sub-1 and so on, and unsubscribing does not free one. An id is returned even
    // when send() drops the frame for want of a socket.
    const QString id = QStringLiteral("sub-%1").arg(nextSubscription_++);
    StompFrame frame{QStringLiteral("SUBSCRIBE"), {}, {}};
    frame.addHeader(QStringLiteral("id"), id);
    frame.addHeader(QStringLiteral("destination"), destination);
    frame.addHeader(QStringLiteral("ack"), QStringLiteral("auto"));
    send(frame);
    return id;
}

void StompClient::unsubscribe(const QString &subscriptionId)
{
    StompFrame frame{QStringLiteral("UNSUBSCRIBE"), {}, {}};
    frame.addHeader(QStringLiteral("id"), subscriptionId);
    send(frame);
}

} // namespace kit
