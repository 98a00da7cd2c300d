/*
 * Ties the life of the mail connection to the session and republishes its frames as typed events.
 * Starting reads a token first, then subscribes to the queue and opens the client; stopping closes
 * it, and a session notification triggers the same stop. Because the token read can suspend, a
 * counter raised by each stop tells a resumed start whether it is still wanted.
 */
#include "core/realtime/mail_realtime_service.h"

#include "core/auth/auth_events.h"
#include "core/realtime/realtime_token_source.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailRealtimeService, "MailRealtimeService")

MailRealtimeService::MailRealtimeService(std::shared_ptr<AuthEvents> authEvents,
                                         std::shared_ptr<MailStompClient> client,
                                         MailStompClient::TokenProvider readToken, QString url,
                                         QObject *parent)
    : QObject(parent), authEvents_(std::move(authEvents)), client_(std::move(client)),
      readToken_(std::move(readToken)), url_(std::move(url))
{
    // The session source may be null; the service then stops only when stop() is called.
    if (authEvents_) {
        QObject::connect(authEvents_.get(), &AuthEvents::notified, this, [this] {
            qCInfo(lcMailRealtimeService).noquote()
                << QStringLiteral("Session expiree : arret du temps reel");
            stop();
        });
    }
}

// `tokens` is dereferenced at once to get its provider, so it must not be null.
MailRealtimeService::MailRealtimeService(std::shared_ptr<AuthEvents> authEvents,
                                         std::shared_ptr<MailStompClient> client,
                                         std::shared_ptr<RealtimeTokenSource> tokens, QString url,
                                         QObject *parent)
    : MailRealtimeService(std::move(authEvents), std::move(client), tokens->provider(), std::move(url), parent)
{}

QCoro::Task<> MailRealtimeService::start()
{
    if (started_)
        co_return;
    QPointer<MailRealtimeService> self(this);
    const quint64 generation = stopGeneration_;
    // A local copy keeps the provider alive through the wait even if the service is destroyed
    // meanwhile.
    MailStompClient::TokenProvider read = readToken_;
    std::optional<QString> token;
    bool undecided = false;
    try {
        token = co_await read(std::nullopt);
    } catch (const std::exception &e) {
        qCWarning(lcMailRealtimeService).noquote()
            << QStringLiteral("start() : jeton indisponible pour l'instant, reconnexion planifiee : ")
                   + QString::fromUtf8(e.what());
        undecided = true;
    }
    // State may have changed during the wait. A start that noted generation 0 gives up if a stop
    // made it 1, and of two overlapping starts the later to resume finds started_ already set.
    if (!self || generation != stopGeneration_ || started_)
        co_return;
    if (!undecided && (!token || token->isEmpty())) {
        qCDebug(lcMailRealtimeService).noquote()
            << QStringLiteral("start() ignore : aucun token (non connecte)");
        co_return;
    }
    // Set before the client opens, so that a second start() returns at once and a stop() arriving
    // during the opening does close the client.
    started_ = true;
    // The subscription outlives a stop; connecting the same stream again at the next start would
    // publish each frame twice.
    if (!frames_) {
        frames_ = client_->subscribe(kMailQueue);
        QObject::connect(frames_, &MailStompStream::frame, this, &MailRealtimeService::onFrame);
    }
    // Without a token the client plans a reconnection, which asks the provider again.
    co_await client_->open(token.value_or(QString()), url_, MailStompClient::WhenOpen::keep, readToken_);
}

QCoro::Task<> MailRealtimeService::stop()
{
    // Raised even when nothing is started, since a start may be waiting for its token with
    // started_ still false.
    ++stopGeneration_;
    if (!started_)
        co_return;
    started_ = false;
    co_await client_->close();
}

// A string in the body wins over the header of the same name; a body value of another type, such
// as a number, falls through to the header. A frame with neither is still published, as "unknown".
void MailRealtimeService::onFrame(const MailStompFrame &frame)
{
    QString eventType;
    const QJsonValue inBody = frame.body.value(QStringLiteral("eventType"));
    if (inBody.isString())
        eventType = inBody.toString();
    else if (frame.headers.contains(QStringLiteral("eventType")))
        eventType = frame.headers.value(QStringLiteral("eventType"));
    else
        eventType = QStringLiteral("unknown");
    Q_EMIT events(MailRealtimeEvent{eventType, frame.body});
}
