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
class SecureTokenStorage;

class MailRealtimeService : public QObject {
    Q_OBJECT
public:
    static inline const QString kMailQueue = QStringLiteral("/user/queue/mail");

    // `readToken` gives the stored access token (each reconnection asks it again).
    MailRealtimeService(std::shared_ptr<AuthEvents> authEvents, std::shared_ptr<MailStompClient> client,
                        MailStompClient::TokenProvider readToken, QString url, QObject *parent = nullptr);
    // The application's wiring: the token comes from SecureTokenStorage::readAccessToken.
    MailRealtimeService(std::shared_ptr<AuthEvents> authEvents, std::shared_ptr<MailStompClient> client,
                        std::shared_ptr<SecureTokenStorage> tokens, QString url, QObject *parent = nullptr);

    // Starts the connection once; without a stored token it does nothing (a later call
    // tries again). A stop() that arrives while the token is being read wins.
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
