// The realtime endpoint "/ws/mail": STOMP over WebSocket on the server's own port.
// CONNECT is checked like a REST bearer; the user's events go as MESSAGE frames to every
// subscription of "/user/queue/mail". The test controls drop connections, refuse new ones,
// word or close a bearer's refusal otherwise, silence the heart-beats and push raw frames.
#pragma once

#include "realtime_stomp.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QWebSocket;

namespace localsuite {

class LocalSuiteServer;

class RealtimeHub : public QObject {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/ws/mail");
    static inline const QString kMailQueue = QStringLiteral("/user/queue/mail");

    struct Connection {
        QString id;
        QPointer<QWebSocket> socket;
        bool connected = false;
        QString userId;
        QList<QPair<QString, QString>> connectHeaders;
        QList<QPair<QString, QString>> subscriptions; // id, destination
        int framesIn = 0;
        int framesOut = 0;
        RealtimeStompReader reader;
        QElapsedTimer lastHeard;
    };

    explicit RealtimeHub(LocalSuiteServer &server);
    ~RealtimeHub() override;

    // The hub of a server (created when its module registered).
    static RealtimeHub *of(LocalSuiteServer &server);

    QList<const Connection *> connections() const;
    QJsonArray connectionsJson() const;
    // The newest CONNECT frames received, with their headers (also of refused ones), at
    // most kKeptConnectFrames of them.
    static constexpr qsizetype kKeptConnectFrames = 100;
    QList<QList<QPair<QString, QString>>> connectFrames() const { return connectFrames_; }

    // Ends every connection: "close" (WebSocket close), "error" (ERROR then close) or
    // "abort" (TCP reset).
    void drop(const QString &how, const QString &message = {});
    // The next `count` attempts fail: "http" answers the upgrade with 503, "error" answers
    // CONNECT with ERROR, "ignore" never answers CONNECT. With forMs, every attempt fails
    // until that much time has passed.
    void refuse(int count, const QString &how, int forMs = 0);
    // How a CONNECT whose bearer is refused is answered, to play servers that word it
    // otherwise: the ERROR frame's "message" header is `message` (no such header when absent),
    // or, with closeOnRefusal, the socket is closed without a frame. The server's own answer
    // is an ERROR "token_expired" or "invalid_token": useOwnRefusalMessage() gives its words
    // back, resetRefusal() the whole answer.
    void setRefusalMessage(std::optional<QString> message) { refusalMessage_ = std::move(message); }
    void useOwnRefusalMessage() { refusalMessage_.reset(); }
    void setCloseOnRefusal(bool on) { closeOnRefusal_ = on; }
    void resetRefusal();
    // No server heart-beats (a silent peer).
    void setSilent(bool on) { silent_ = on; }
    // Heart-beat period offered in CONNECTED and used for sending; a connection silent for
    // three periods is closed.
    void setHeartBeatMs(int ms);
    int heartBeatMs() const { return heartBeatMs_; }
    // A raw MESSAGE on every mail-queue subscription (of one user, or of all when empty).
    int push(const QString &userId, const QList<QPair<QString, QString>> &headers, const QByteArray &body);

Q_SIGNALS:
    void connectReceived(const QString &connectionId);
    void subscribed(const QString &connectionId, const QString &destination);

private:
    void accept();
    void onBytes(Connection *connection, const QByteArray &bytes);
    void onFrame(Connection *connection, const RealtimeStompFrame &frame);
    void sendFrame(Connection *connection, const RealtimeStompFrame &frame);
    // An absent message sends the ERROR frame without a "message" header.
    void sendError(Connection *connection, const std::optional<QString> &message, const QString &text);
    void refuseBearer(Connection *connection, const QString &ownCode);
    void closeAll();
    void forget(Connection *connection);
    void tick();
    bool takeRefusal(const QString &how);
    void deliver(const QString &userId, const QJsonObject &event);

    LocalSuiteServer &server_;
    QList<Connection *> connections_;
    QList<QList<QPair<QString, QString>>> connectFrames_;
    QTimer beat_;
    int heartBeatMs_ = 15000;
    bool silent_ = false;
    // Set: the refusal's "message" header replaced by this one (itself absent: none at all).
    std::optional<std::optional<QString>> refusalMessage_;
    bool closeOnRefusal_ = false;
    int refuseCount_ = 0;
    QString refuseHow_;
    QDeadlineTimer refuseUntil_;
    int nextConnection_ = 0;
    qint64 nextMessage_ = 0;
};

} // namespace localsuite
