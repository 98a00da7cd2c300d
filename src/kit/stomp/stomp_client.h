// One STOMP 1.2 session over one WebSocket: CONNECT, subscriptions, heart-beats both ways
// and time-outs. It never reconnects by itself: whatever ends the session (ERROR frame,
// socket error, close, a silent peer, no CONNECTED in time) is reported once, by ended(),
// and nothing is signalled afterwards.
#pragma once

#include "kit/stomp/stomp_decoder.h"
#include "kit/stomp/stomp_frame.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QWebSocket;

namespace kit {

class StompClient : public QObject {
    Q_OBJECT
public:
    enum class End { stompError, socketError, socketClosed, connectTimeout, silentPeer, protocolError };
    Q_ENUM(End)

    struct Config {
        QUrl url;
        // Sent as they are in CONNECT, after accept-version and heart-beat.
        QList<std::pair<QString, QString>> connectHeaders;
        std::chrono::milliseconds heartBeatOutgoing{15000};
        std::chrono::milliseconds heartBeatIncoming{15000};
        // From activate() to CONNECTED.
        std::chrono::milliseconds connectTimeout{30000};
        // Turns a nominal duration into a real timer duration (tests run in scaled time).
        std::function<std::chrono::milliseconds(std::chrono::milliseconds)> scale;
    };

    explicit StompClient(Config config, QObject *parent = nullptr);
    ~StompClient() override;

    // Opens the socket; CONNECT follows as soon as it is open.
    void activate();
    // Ends the session on our side (DISCONNECT when connected, then a close). No signal
    // follows.
    void deactivate();
    bool isConnected() const { return connected_; }
    // CONNECT has gone out on the socket (whether or not CONNECTED came back).
    bool hasSentConnect() const { return connectSent_; }

    // Subscribes and returns the subscription id; needs a connected session.
    QString subscribe(const QString &destination);
    void unsubscribe(const QString &subscriptionId);

Q_SIGNALS:
    void connected(const kit::StompFrame &frame);
    void message(const QString &subscriptionId, const kit::StompFrame &frame);
    // Once per session. `frame` is the ERROR frame for End::stompError.
    void ended(kit::StompClient::End reason, const QString &detail, const kit::StompFrame &frame);

private:
    void onOpen();
    void onBytes(const QByteArray &bytes);
    void onFrame(const StompFrame &frame);
    void end(End reason, const QString &detail, const StompFrame &frame = {});
    void send(const StompFrame &frame);
    void stopTimers();
    std::chrono::milliseconds scaled(std::chrono::milliseconds nominal) const;

    Config config_;
    QPointer<QWebSocket> socket_;
    StompDecoder decoder_;
    QTimer connectTimer_;
    QTimer sendBeat_;
    QTimer watchBeat_;
    bool connected_ = false;
    bool connectSent_ = false;
    bool finished_ = false;
    int nextSubscription_ = 0;
};

} // namespace kit
