/*
 * Keeps one heap-allocated Connection per accepted WebSocket and drives it with Qt signals: accept
 * wires the socket, onBytes feeds its reader, onFrame acts on complete frames and sendFrame writes
 * the answers. A user's event comes in through deliver and leaves through push, which picks
 * connections by user and subscription. A Connection ends in forget or closeAll, and both take it
 * out of connections_ before deleting it, so that list tells whether a pointer is still good. The
 * upgrade check and CONNECT share one refusal setting.
 */
#include "realtime_hub.h"

#include "auth_service.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace localsuite {

RealtimeHub::RealtimeHub(LocalSuiteServer &server) : QObject(&server), server_(server)
{
    setObjectName(QStringLiteral("realtimeHub"));
    // Returning nullopt lets the upgrade go on. Just "http" is tested here; "error" and "ignore"
    // need an open socket and wait for CONNECT in onFrame.
    server_.webSocketRoute(kPath, [this](const Request &) -> std::optional<Response> {
        if (takeRefusal(QStringLiteral("http")))
            return Response::error(503, QStringLiteral("realtime_unavailable"),
                                   QStringLiteral("Realtime refused"));
        return std::nullopt;
    });
    connect(&server_, &QAbstractHttpServer::newWebSocketConnection, this, &RealtimeHub::accept);
    connect(&server_, &LocalSuiteServer::userEvent, this, &RealtimeHub::deliver);
    // Sockets ride on the server's connections: they go before it does.
    connect(&server_, &LocalSuiteServer::shuttingDown, this, &RealtimeHub::closeAll);
    connect(&server_, &LocalSuiteServer::listeningStopped, this, &RealtimeHub::closeAll);
    // The heart-beat period and the id counters keep their values across a reset, so connection
    // ids are not handed out twice.
    connect(&server_, &LocalSuiteServer::aboutToReset, this, [this] {
        closeAll();
        refuseCount_ = 0;
        refuseUntil_ = QDeadlineTimer();
        silent_ = false;
        resetRefusal();
        connectFrames_.clear();
    });
    connect(&beat_, &QTimer::timeout, this, &RealtimeHub::tick);
    beat_.start(heartBeatMs_);
}

RealtimeHub::~RealtimeHub()
{
    // Connection is a plain struct, so QObject parentage would delete the sockets but not these.
    // closeAll frees both while the members still exist.
    closeAll();
}

// Searches by the object name set in the constructor and gives null when the server has no hub.
RealtimeHub *RealtimeHub::of(LocalSuiteServer &server)
{
    return server.findChild<RealtimeHub *>(QStringLiteral("realtimeHub"), Qt::FindDirectChildrenOnly);
}

// The list is a copy, but its pointers still belong to the hub and dangle once forget or closeAll
// has run.
QList<const RealtimeHub::Connection *> RealtimeHub::connections() const
{
    QList<const Connection *> out;
    for (const Connection *c : connections_)
        out.append(c);
    return out;
}

QJsonArray RealtimeHub::connectionsJson() const
{
    QJsonArray out;
    for (const Connection *c : connections_) {
        QJsonObject headers;
        // For a repeated name the first value is kept, as in RealtimeStompFrame::header; a plain
        // insert would leave the last.
        for (const auto &h : c->connectHeaders)
            if (!headers.contains(h.first))
                headers.insert(h.first, h.second);
        QJsonArray subscriptions;
        for (const auto &s : c->subscriptions)
            subscriptions.append(
                QJsonObject{{QStringLiteral("id"), s.first}, {QStringLiteral("destination"), s.second}});
        out.append(QJsonObject{{QStringLiteral("id"), c->id},
                               {QStringLiteral("state"),
                                c->connected ? QStringLiteral("connected") : QStringLiteral("open")},
                               {QStringLiteral("userId"), c->userId},
                               {QStringLiteral("connectHeaders"), headers},
                               {QStringLiteral("subscriptions"), subscriptions},
                               {QStringLiteral("framesIn"), c->framesIn},
                               {QStringLiteral("framesOut"), c->framesOut}});
    }
    return out;
}

// Values below 1 become 1. Open connections get the new period at once, although their CONNECTED
// frame named the earlier one.
void RealtimeHub::setHeartBeatMs(int ms)
{
    heartBeatMs_ = std::max(1, ms);
    beat_.start(heartBeatMs_);
}

// Tells whether the attempt must fail at stage `how`. The count is untouched while the time window
// runs: after refuse(2, "http", 500) every upgrade fails for 500 ms, and then two more do.
bool RealtimeHub::takeRefusal(const QString &how)
{
    if (refuseHow_ != how)
        return false;
    // A default-constructed QDeadlineTimer has already expired, so without forMs the count alone
    // decides.
    if (!refuseUntil_.isForever() && !refuseUntil_.hasExpired())
        return true;
    if (refuseCount_ > 0) {
        --refuseCount_;
        return true;
    }
    return false;
}

// There is one slot for all kinds, so asking for "error" ends an "http" refusal still in effect. A
// count of 0 without forMs turns refusing off.
void RealtimeHub::refuse(int count, const QString &how, int forMs)
{
    refuseHow_ = how;
    refuseCount_ = std::max(0, count);
    refuseUntil_ = forMs > 0 ? QDeadlineTimer(forMs) : QDeadlineTimer();
}

void RealtimeHub::accept()
{
    while (server_.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = server_.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        auto *connection = new Connection;
        connection->id = QStringLiteral("rt-%1").arg(++nextConnection_);
        // The hub takes over ownership as the socket's parent; the Connection holds a QPointer,
        // which becomes null if the socket is deleted.
        connection->socket = socket.release();
        connection->socket->setParent(this);
        connection->lastHeard.start();
        // One WebSocket message may carry a few frames, never much more than one large one.
        connection->socket->setMaxAllowedIncomingMessageSize(quint64(2 * RealtimeStompReader::kMaxFrameBytes));
        connections_.append(connection);
        // The lambdas capture a raw Connection pointer. That holds because forget and closeAll cut
        // these signals before they delete it.
        connect(connection->socket, &QWebSocket::textMessageReceived, this,
                [this, connection](const QString &text) { onBytes(connection, text.toUtf8()); });
        connect(connection->socket, &QWebSocket::binaryMessageReceived, this,
                [this, connection](const QByteArray &bytes) { onBytes(connection, bytes); });
        connect(connection->socket, &QWebSocket::disconnected, this,
                [this, connection] { forget(connection); });
    }
}

// Any message counts as a sign of life, even a lone newline that yields no frame. Frames completed
// ahead of a malformed one are handled before the error is sent.
void RealtimeHub::onBytes(Connection *connection, const QByteArray &bytes)
{
    connection->lastHeard.restart();
    QList<RealtimeStompFrame> frames;
    const bool ok = connection->reader.feed(bytes, frames);
    for (const RealtimeStompFrame &frame : std::as_const(frames)) {
        ++connection->framesIn;
        onFrame(connection, frame);
        // Handling a frame can close the socket, and forget may then have deleted the Connection,
        // so the pointer is looked up before it is used again.
        if (!connections_.contains(connection))
            return;
    }
    if (!ok && connection->reader.frameTooLarge())
        sendError(connection, QStringLiteral("frame_too_large"), QStringLiteral("The frame is too large"));
    else if (!ok)
        sendError(connection, QStringLiteral("bad_frame"), QStringLiteral("Not a STOMP frame"));
}

// Until a CONNECT or STOMP frame succeeds, other commands are answered with not_connected.
// Afterwards, commands without a branch here are ignored silently.
void RealtimeHub::onFrame(Connection *connection, const RealtimeStompFrame &frame)
{
    if (frame.command == QLatin1String("CONNECT") || frame.command == QLatin1String("STOMP")) {
        connectFrames_.append(frame.headers);
        if (connectFrames_.size() > kKeptConnectFrames)
            connectFrames_.remove(0, connectFrames_.size() - kKeptConnectFrames);
        connection->connectHeaders = frame.headers;
        Q_EMIT connectReceived(connection->id);
        // The socket stays open but not connected, so tick neither sends it heart-beats nor times
        // it out.
        if (takeRefusal(QStringLiteral("ignore")))
            return; // a server that never answers CONNECT
        if (takeRefusal(QStringLiteral("error"))) {
            sendError(connection, QStringLiteral("server_unavailable"), QStringLiteral("Realtime refused"));
            return;
        }
        Request request;
        // header() is case-sensitive, hence the two spellings. With neither present, an empty
        // value goes to authenticate.
        const QString authorization
            = frame.header(QStringLiteral("Authorization"))
                  .value_or(frame.header(QStringLiteral("authorization")).value_or(QString()));
        request.headers.append({QByteArray("authorization"), authorization.toUtf8()});
        try {
            server_.auth().authenticate(request);
        } catch (const HttpError &e) {
            // Only token_expired is passed on as it is; any other code, or none, becomes
            // invalid_token.
            const QString code
                = e.response().errorBody.value_or(QJsonObject()).value(QStringLiteral("error")).toString();
            refuseBearer(connection,
                         code == QLatin1String("token_expired") ? code : QStringLiteral("invalid_token"));
            return;
        }
        connection->connected = true;
        connection->userId = request.userId;
        RealtimeStompFrame connected{QStringLiteral("CONNECTED"), {}, {}};
        // arg() fills both places, so the default period gives "15000,15000": what the server
        // offers to send and what it wants from the client.
        connected.headers = {{QStringLiteral("version"), QStringLiteral("1.2")},
                             {QStringLiteral("heart-beat"), QStringLiteral("%1,%1").arg(heartBeatMs_)},
                             {QStringLiteral("session"), connection->id},
                             {QStringLiteral("server"), QStringLiteral("localsuite/0.1")}};
        sendFrame(connection, connected);
        return;
    }
    if (!connection->connected) {
        sendError(connection, QStringLiteral("not_connected"), QStringLiteral("CONNECT first"));
        return;
    }
    if (frame.command == QLatin1String("SUBSCRIBE")) {
        const QString id = frame.header(QStringLiteral("id")).value_or(QString());
        const QString destination = frame.header(QStringLiteral("destination")).value_or(QString());
        // A missing id or destination is stored as an empty string. Other destinations are
        // recorded too, but push passes over them.
        connection->subscriptions.append({id, destination});
        Q_EMIT subscribed(connection->id, destination);
    } else if (frame.command == QLatin1String("UNSUBSCRIBE")) {
        const QString id = frame.header(QStringLiteral("id")).value_or(QString());
        // Ids are not checked for duplicates when added, so every entry with this id goes.
        connection->subscriptions.removeIf([&](const QPair<QString, QString> &s) { return s.first == id; });
    } else if (frame.command == QLatin1String("DISCONNECT")) {
        // The receipt has to go out before the close, since nothing can be sent after it.
        if (const auto receipt = frame.header(QStringLiteral("receipt")))
            sendFrame(connection, RealtimeStompFrame{QStringLiteral("RECEIPT"),
                                                     {{QStringLiteral("receipt-id"), *receipt}},
                                                     {}});
        connection->socket->close();
    }
}

void RealtimeHub::sendFrame(Connection *connection, const RealtimeStompFrame &frame)
{
    if (!connection->socket)
        return;
    ++connection->framesOut;
    connection->socket->sendTextMessage(QString::fromUtf8(writeStompFrame(frame)));
}

void RealtimeHub::sendError(Connection *connection, const std::optional<QString> &message, const QString &text)
{
    RealtimeStompFrame error{QStringLiteral("ERROR"),
                             {{QStringLiteral("content-type"), QStringLiteral("text/plain")}},
                             text.toUtf8()};
    if (message)
        error.headers.prepend({QStringLiteral("message"), *message});
    sendFrame(connection, error);
    // The socket is tested again because the QPointer may have become null during the send.
    if (connection->socket)
        connection->socket->close();
}

void RealtimeHub::refuseBearer(Connection *connection, const QString &ownCode)
{
    if (closeOnRefusal_) {
        if (connection->socket)
            connection->socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    // The outer optional says whether an override is set, the inner one whether it has text. Unset
    // gives ownCode; set to nullopt, value_or yields nullopt and sendError leaves the header out.
    sendError(connection, refusalMessage_.value_or(std::optional<QString>(ownCode)),
              QStringLiteral("The bearer was refused"));
}

void RealtimeHub::resetRefusal()
{
    refusalMessage_.reset();
    closeOnRefusal_ = false;
}

void RealtimeHub::drop(const QString &how, const QString &message)
{
    // Closing a socket can lead to forget, which changes connections_, so the loop walks a copy.
    const QList<Connection *> all = connections_;
    for (Connection *c : all) {
        if (!c->socket)
            continue;
        if (how == QLatin1String("abort"))
            c->socket->abort();
        else if (how == QLatin1String("error"))
            sendError(c, message.isEmpty() ? QStringLiteral("server_shutdown") : message,
                      QStringLiteral("Dropped"));
        else
            c->socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
}

// Sends one frame per matching subscription, not per connection: a client subscribed twice gets
// two, each with its own message-id, and both count in the result.
int RealtimeHub::push(const QString &userId, const QList<QPair<QString, QString>> &headers,
                      const QByteArray &body)
{
    int sent = 0;
    for (Connection *c : std::as_const(connections_)) {
        if (!c->connected || (!userId.isEmpty() && c->userId != userId))
            continue;
        for (const auto &s : std::as_const(c->subscriptions)) {
            if (s.second != kMailQueue)
                continue;
            RealtimeStompFrame frame{QStringLiteral("MESSAGE"), {}, body};
            frame.headers = {{QStringLiteral("destination"), kMailQueue},
                             {QStringLiteral("subscription"), s.first},
                             {QStringLiteral("message-id"), QString::number(++nextMessage_)}};
            // The caller's headers come last, so for a repeated name a reader that takes the first
            // value sees the hub's.
            frame.headers += headers;
            sendFrame(c, frame);
            ++sent;
        }
    }
    return sent;
}

// push reads an empty userId as everyone, so an event meant for one user must name them.
void RealtimeHub::deliver(const QString &userId, const QJsonObject &event)
{
    const QList<QPair<QString, QString>> headers{{QStringLiteral("content-type"),
                                                  QStringLiteral("application/json")},
                                                 {QStringLiteral("eventType"),
                                                  event.value(QStringLiteral("eventType")).toString()}};
    push(userId, headers, QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// With the default period of 15000, a client unheard for more than 45000 ms is closed at the next
// beat.
void RealtimeHub::tick()
{
    const QList<Connection *> all = connections_;
    for (Connection *c : all) {
        if (!c->socket || !c->connected)
            continue;
        if (c->lastHeard.elapsed() > 3 * qint64(heartBeatMs_)) {
            c->socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            continue;
        }
        // Silence stops just the sending; the timeout above still applies. These newlines bypass
        // sendFrame and do not count in framesOut.
        if (!silent_)
            c->socket->sendTextMessage(QStringLiteral("\n"));
    }
}

// Runs from the socket's own disconnected signal, so the socket is released with deleteLater
// instead of being deleted while it is still emitting.
void RealtimeHub::forget(Connection *connection)
{
    if (!connections_.removeOne(connection))
        return;
    if (connection->socket) {
        connection->socket->disconnect(this);
        connection->socket->deleteLater();
    }
    delete connection;
}

void RealtimeHub::closeAll()
{
    const QList<Connection *> all = connections_;
    connections_.clear();
    for (Connection *c : all) {
        if (c->socket) {
            // abort() can emit disconnected at once; without this, forget could run in the middle
            // of the teardown. The sockets are deleted directly because the server's connections
            // may be gone before the event loop runs again.
            c->socket->disconnect(this);
            c->socket->abort();
            delete c->socket;
        }
        delete c;
    }
}

} // namespace localsuite
