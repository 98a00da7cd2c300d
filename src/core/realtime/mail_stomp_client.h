// Keeps one STOMP connection to the realtime endpoint: a connection state with a broadcast
// of its changes, per-destination streams of JSON frames that survive reconnections, and
// its own reconnection with an exponential backoff and a fresh access token each time.
// Everything runs on the UI loop.
#pragma once

#include "core/realtime/mail_stomp_connection_state.h"
#include "core/realtime/mail_stomp_frame.h"
#include "core/realtime/mail_stomp_stream.h"
#include "kit/clock.h"
#include "kit/stomp/stomp_client.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MailStompClient : public QObject {
    Q_OBJECT
public:
    // Gives the access token to connect with, or nothing. `refused` is the token the server
    // has just turned down, if any, and not yet renewed since the last CONNECTED.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> refused)>;

    // ERROR "message" values by which the server says, on a connection it had let in, that it
    // no longer takes the token. Before CONNECTED, any ERROR or close is a refusal of the
    // token, whatever its words (servers word it in many ways, or not at all).
    static bool refusesToken(const kit::StompFrame &error);

    static constexpr std::chrono::milliseconds kHeartBeat{15000};
    static constexpr std::chrono::milliseconds kConnectTimeout{30000};
    // What a connection allows for its CONNECTED frame: kConnectTimeout unless a test program
    // that runs against a local server on a starved machine sets longer, so that a slow turn of
    // its own event loop is not taken for a server that does not answer.
    static std::chrono::milliseconds connectTimeout();
    static void setConnectTimeout(std::chrono::milliseconds timeout);
    // Seconds before reconnection attempt n (n clamped to the last entry).
    static constexpr int kBackoffSeconds[] = {1, 2, 4, 8, 16, 30, 60};

    // Timers run on `clock`'s scale (the process clock when none is given).
    explicit MailStompClient(std::shared_ptr<kit::Clock> clock = {}, QObject *parent = nullptr);
    ~MailStompClient() override;

    // What open() does while a connection is already up or being made.
    enum class WhenOpen {
        keep,    // the call is ignored
        replace, // the current connection is dropped for a new one
    };

    MailStompConnectionState state() const { return state_; }

    // Opens the connection. A token provider, when given, replaces the one kept for
    // reconnections. Without a token, nothing is sent: a reconnection is planned, which asks
    // the provider.
    QCoro::Task<> open(QString token, QString url, WhenOpen whenOpen = WhenOpen::keep,
                       TokenProvider tokenProvider = {});
    // Stops on the user's behalf: no reconnection follows until the next open().
    QCoro::Task<> close();

    // The destination's frames, from now on and across reconnections. The stream belongs
    // to the client; it is closed (then deleted) by unsubscribe.
    MailStompStream *subscribe(const QString &destination);
    void unsubscribe(const QString &destination);

Q_SIGNALS:
    // Every change of state (the current state is not repeated to new listeners).
    void stateChanged(MailStompConnectionState state);
    // A reconnection was planned after `delay` (nominal time).
    void reconnectScheduled(std::chrono::milliseconds delay);

private:
    void emitState(MailStompConnectionState next);
    void onConnect(quint64 generation);
    void onEnded(quint64 generation, kit::StompClient::End reason, const QString &detail,
                 const kit::StompFrame &frame);
    void onMessage(quint64 generation, const QString &subscriptionId, const kit::StompFrame &frame);
    void scheduleReconnect();
    std::chrono::milliseconds nextBackoff();
    QCoro::Task<> reconnect(quint64 plan);
    void subscribeBackend(const QString &destination);
    void dropConnection();

    std::shared_ptr<kit::Clock> clock_;
    MailStompConnectionState state_ = MailStompConnectionState::offline;
    QHash<QString, QPointer<MailStompStream>> streams_;
    // destination -> subscription id on the current connection
    QHash<QString, QString> serverSubscriptions_;
    kit::StompClient *connection_ = nullptr;
    // Tags the current connection: events of a replaced one are ignored.
    quint64 generation_ = 0;
    // Tags the pending reconnection: a stop or a newer plan makes an older one do nothing.
    quint64 reconnectPlan_ = 0;
    int attempt_ = 0;
    bool stopped_ = false;
    QTimer reconnectTimer_;
    QString url_;
    QString token_;
    // The token the server refused on the last connection: never sent again unless the
    // renewal it led to was refused as well.
    std::optional<QString> refusedToken_;
    // A refusal has already been answered with another token since the last CONNECTED: a
    // server that turns that one down too gets it again along the backoff, and no renewal
    // more, until it lets a connection in.
    bool renewedSinceConnected_ = false;
    TokenProvider tokenProvider_;
};
