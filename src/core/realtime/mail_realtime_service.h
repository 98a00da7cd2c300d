// Turns the realtime connection into application events: starts it with the stored access
// token, listens to the user's mail queue and publishes each frame as a MailRealtimeEvent.
// Stops when the user logs out or the session expires.
#pragma once

#include "core/realtime/mail_realtime_event.h"
#include "core/realtime/mail_stomp_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class AuthEvents;
class RealtimeTokenSource;

class MailRealtimeService : public QObject {
    Q_OBJECT
public:
    static inline const QString kMailQueue = QStringLiteral("/user/queue/mail");

    // `readToken` gives the token to connect with (each reconnection asks it again).
    MailRealtimeService(std::shared_ptr<AuthEvents> authEvents, std::shared_ptr<MailStompClient> client,
                        MailStompClient::TokenProvider readToken, QString url, QObject *parent = nullptr);
    // The application's wiring: the stored access token, renewed once it is known to be dead.
    MailRealtimeService(std::shared_ptr<AuthEvents> authEvents, std::shared_ptr<MailStompClient> client,
                        std::shared_ptr<RealtimeTokenSource> tokens, QString url, QObject *parent = nullptr);

    // Starts the connection once; without a stored token it does nothing (a later call
    // tries again). A token that could not be had for now (a renewal undecided) leaves the
    // client to try again with its backoff. A stop() that arrives while the token is being
    // read wins.
    QCoro::Task<> start();
    QCoro::Task<> stop();
    bool isStarted() const { return started_; }

    // The client's state changes: connect to MailStompClient::stateChanged.
    MailStompClient *connectionState() const { return client_.get(); }

Q_SIGNALS:
    // The broadcast of events, in the order the frames arrive.
    void events(const MailRealtimeEvent &event);

private:
    void onFrame(const MailStompFrame &frame);

    std::shared_ptr<AuthEvents> authEvents_;
    std::shared_ptr<MailStompClient> client_;
    MailStompClient::TokenProvider readToken_;
    QString url_;
    QPointer<MailStompStream> frames_;
    bool started_ = false;
    // Bumped by every stop: a start that was waiting for its token then gives up.
    quint64 stopGeneration_ = 0;
};
