/*
 * Runs one STOMP session at a time and puts another in its place when it ends. open() builds a kit
 * client whose signals carry the generation number of that moment; onConnect() then subscribes the
 * known streams, onMessage() turns bodies into frames for them, and onEnded() forgets the session
 * and calls scheduleReconnect(). The timer leads to reconnect(), which asks the provider for a
 * token and goes back through open(). The counters generation_ and reconnectPlan_ turn late events
 * and superseded coroutines into no-ops.
 */
#include "core/realtime/mail_stomp_client.h"

#include "kit/injected_clock.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcMailStompClient, "MailStompClient")

MailStompClient::MailStompClient(std::shared_ptr<kit::Clock> clock, QObject *parent)
    : QObject(parent), clock_(std::move(clock))
{
    reconnectTimer_.setSingleShot(true);
    QObject::connect(&reconnectTimer_, &QTimer::timeout, this, [this] { reconnect(reconnectPlan_); });
}

MailStompClient::~MailStompClient()
{
    stopped_ = true;
    dropConnection();
}

void MailStompClient::emitState(MailStompConnectionState next)
{
    if (next == state_)
        return;
    qCInfo(lcMailStompClient).noquote() << QStringLiteral("etat : ") + connectionStateName(state_)
                                               + QStringLiteral(" -> ") + connectionStateName(next);
    // Assigned before the signal, so a slot that reads state() already sees the new value.
    state_ = next;
    Q_EMIT stateChanged(next);
}

void MailStompClient::dropConnection()
{
    if (!connection_)
        return;
    // The new number makes events of the old connection stale, and cutting its signals keeps
    // deactivate() from reaching onEnded() and planning a reconnection. streams_ is left alone:
    // the next CONNECTED subscribes it again.
    ++generation_;
    connection_->disconnect(this);
    connection_->deactivate();
    // Deletion waits for the event loop, so a drop made from inside one of the connection's own
    // signals does not destroy it mid-call.
    connection_->deleteLater();
    connection_ = nullptr;
    serverSubscriptions_.clear();
}

QCoro::Task<> MailStompClient::open(QString token, QString url, WhenOpen whenOpen, TokenProvider tokenProvider)
{
    stopped_ = false;
    // Kept before the test below, so even an ignored call changes the address and token the next
    // reconnection starts from.
    url_ = url;
    token_ = token;
    if (tokenProvider)
        tokenProvider_ = std::move(tokenProvider);

    const bool replace = whenOpen == WhenOpen::replace;
    // A keep call made while reconnecting is not ignored: it connects at once instead of waiting
    // for the timer.
    if (!replace
        && (state_ == MailStompConnectionState::connected || state_ == MailStompConnectionState::connecting)) {
        qCInfo(lcMailStompClient).noquote()
            << QStringLiteral("connect() ignore (etat=") + connectionStateName(state_) + QLatin1Char(')');
        co_return;
    }
    if (replace)
        dropConnection();
    if (token.isEmpty()) {
        scheduleReconnect();
        co_return;
    }
    // A connection made now supersedes any reconnection still planned.
    ++reconnectPlan_;
    // Stopping the timer covers a plan that has not fired; the new plan number covers a
    // reconnect() already waiting for its token.
    reconnectTimer_.stop();

    qCInfo(lcMailStompClient).noquote() << QStringLiteral("connect() -> ") + url;
    emitState(MailStompConnectionState::connecting);

    kit::StompClient::Config config;
    config.url = QUrl(url);
    config.connectHeaders = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
    config.heartBeatOutgoing = kHeartBeat;
    config.heartBeatIncoming = kHeartBeat;
    config.connectTimeout = connectTimeout();
    const auto clock = kit::injectedOrCurrent(clock_);
    config.scale = [clock](std::chrono::milliseconds nominal) { return clock->scaled(nominal); };

    // Each lambda below holds this number by value, and the handlers compare it with generation_
    // to tell whether their connection is still the current one.
    const quint64 generation = ++generation_;
    connection_ = new kit::StompClient(std::move(config), this);
    QObject::connect(connection_, &kit::StompClient::connected, this,
                     [this, generation](const kit::StompFrame &) { onConnect(generation); });
    QObject::connect(connection_, &kit::StompClient::ended, this,
                     [this, generation](kit::StompClient::End reason, const QString &detail,
                                        const kit::StompFrame &frame) {
                         onEnded(generation, reason, detail, frame);
                     });
    QObject::connect(connection_, &kit::StompClient::message, this,
                     [this, generation](const QString &id, const kit::StompFrame &frame) {
                         onMessage(generation, id, frame);
                     });
    // Activated last, once the three signals are connected, so no event can come before its
    // handler.
    connection_->activate();
}

QCoro::Task<> MailStompClient::close()
{
    stopped_ = true;
    // stopped_ alone would not cancel a reconnect() waiting for its provider: an open() made
    // meanwhile clears the flag, whereas the old plan number never matches again.
    ++reconnectPlan_;
    reconnectTimer_.stop();
    dropConnection();
    // The next open() starts a session of its own: its first refusal is renewed again.
    refusedToken_.reset();
    renewedSinceConnected_ = false;
    emitState(MailStompConnectionState::offline);
    co_return;
}

void MailStompClient::onConnect(quint64 generation)
{
    if (generation != generation_)
        return;
    emitState(MailStompConnectionState::connected);
    // A CONNECTED ends the backoff: the next loss waits 1 second again, and the next refusal may
    // be renewed.
    attempt_ = 0;
    refusedToken_.reset();
    renewedSinceConnected_ = false;
    serverSubscriptions_.clear();
    // Subscription ids belong to one connection, so each destination is subscribed anew, including
    // those asked for while there was none.
    for (auto it = streams_.cbegin(); it != streams_.cend(); ++it)
        subscribeBackend(it.key());
}

void MailStompClient::onEnded(quint64 generation, kit::StompClient::End reason, const QString &detail,
                              const kit::StompFrame &frame)
{
    if (generation != generation_)
        return;
    // An end between our CONNECT and the server's answer is the server turning that CONNECT's
    // token down, whatever it says (or when it says nothing and just closes).
    const bool connectUnanswered = connection_->hasSentConnect()
                                   && state_ != MailStompConnectionState::connected;
    // The session is over: forget it before anything else can touch it.
    connection_->deleteLater();
    connection_ = nullptr;
    // Anything the finished client still emits before its deletion is now stale.
    ++generation_;
    serverSubscriptions_.clear();

    // Only an ERROR frame, a close or a socket error can mark the token as refused. A timeout, a
    // silent peer or a protocol error says nothing about the token, so it is simply tried again.
    switch (reason) {
    case kit::StompClient::End::stompError:
        qCWarning(lcMailStompClient).noquote()
            << QStringLiteral("Frame ERROR STOMP (")
                   + frame.header(QStringLiteral("message")).value_or(QStringLiteral("sans motif"))
                   + QStringLiteral(") \u2014 reconnexion");
        if (connectUnanswered || refusesToken(frame))
            refusedToken_ = token_;
        break;
    case kit::StompClient::End::socketClosed:
        if (stopped_)
            return;
        qCWarning(lcMailStompClient).noquote() << QStringLiteral("Socket fermee (etat=")
                                                      + connectionStateName(state_)
                                                      + QStringLiteral(") \u2014 reconnexion");
        if (connectUnanswered)
            refusedToken_ = token_;
        break;
    case kit::StompClient::End::socketError:
        // A server that drops the TCP connection without a WebSocket close ends here.
        qCWarning(lcMailStompClient).noquote() << QStringLiteral("WebSocket/STOMP erreur : ") + detail;
        if (connectUnanswered)
            refusedToken_ = token_;
        break;
    case kit::StompClient::End::connectTimeout:
    case kit::StompClient::End::silentPeer:
    case kit::StompClient::End::protocolError:
        qCWarning(lcMailStompClient).noquote() << QStringLiteral("WebSocket/STOMP erreur : ") + detail;
        break;
    }
    if (!stopped_)
        scheduleReconnect();
}

void MailStompClient::onMessage(quint64 generation, const QString &subscriptionId,
                                const kit::StompFrame &frame)
{
    if (generation != generation_ || frame.body.isEmpty())
        return;
    // Searches the hash by value. An unknown id, such as that of a frame still under way when its
    // destination was unsubscribed, gives an empty string and the frame is dropped.
    const QString destination = serverSubscriptions_.key(subscriptionId);
    if (destination.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(frame.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QPointer<MailStompStream> stream = streams_.value(destination);
    if (!stream || stream->isClosed())
        return;
    MailStompFrame out;
    // STOMP allows a repeated header and gives the first one precedence: a=1 followed by a=2
    // leaves a=1.
    for (const auto &[name, value] : frame.headers) {
        if (!out.headers.contains(name))
            out.headers.insert(name, value);
    }
    out.body = doc.object();
    stream->add(out);
}

namespace {

// Shared by every client of the process, in milliseconds. open() copies it into the connection's
// configuration, so a change affects later connections only.
std::atomic<qint64> connectTimeoutMs{MailStompClient::kConnectTimeout.count()};

} // namespace

std::chrono::milliseconds MailStompClient::connectTimeout()
{
    return std::chrono::milliseconds(connectTimeoutMs.load());
}

void MailStompClient::setConnectTimeout(std::chrono::milliseconds timeout)
{
    connectTimeoutMs = timeout.count();
}

bool MailStompClient::refusesToken(const kit::StompFrame &error)
{
    // A missing header becomes an empty string, which matches neither value; the comparison is
    // exact, case included.
    const QString message = error.header(QStringLiteral("message")).value_or(QString());
    return message == QLatin1String("token_expired") || message == QLatin1String("invalid_token");
}

// With attempt_ at 0 the delay is 1 s and attempt_ becomes 1; at 6 it is 60 s and attempt_ becomes
// 7. From there the clamp keeps step at 6, so each further wait is 60 s. Only onConnect() goes
// back to 0.
std::chrono::milliseconds MailStompClient::nextBackoff()
{
    constexpr int steps = int(std::size(kBackoffSeconds));
    const int step = std::clamp(attempt_, 0, steps - 1);
    if (attempt_ < steps)
        ++attempt_;
    return std::chrono::seconds(kBackoffSeconds[step]);
}

void MailStompClient::scheduleReconnect()
{
    emitState(MailStompConnectionState::reconnecting);
    const std::chrono::milliseconds delay = nextBackoff();
    // A reconnect() still waiting for its token belongs to an older plan from here on, so two
    // attempts do not both go on to connect.
    ++reconnectPlan_;
    reconnectTimer_.stop();
    const auto clock = kit::injectedOrCurrent(clock_);
    reconnectTimer_.start(clock->scaled(delay));
    Q_EMIT reconnectScheduled(delay);
}

QCoro::Task<> MailStompClient::reconnect(quint64 plan)
{
    if (stopped_ || plan != reconnectPlan_)
        co_return;
    // The client may be destroyed while the provider is awaited; this pointer is a local of the
    // coroutine and can be tested before any member is read.
    QPointer<MailStompClient> self(this);
    try {
        if (tokenProvider_) {
            // The copy lives in the coroutine, so the callable and what it captured survive the
            // wait even if open() installs another provider.
            TokenProvider provider = tokenProvider_;
            // One renewal per refusal: a token the server refuses right after a renewal is not
            // renewed again before a CONNECTED (a server that refuses every CONNECT would
            // otherwise cost a renewal at each step of the backoff).
            const std::optional<QString> refused = renewedSinceConnected_ ? std::nullopt : refusedToken_;
            const std::optional<QString> fresh = co_await provider(refused);
            // The wait may have spanned a destruction, a close() or a newer plan; self comes first
            // because the other two tests read members.
            if (!self || stopped_ || plan != reconnectPlan_)
                co_return;
            if (fresh && !fresh->isEmpty())
                token_ = *fresh;
            // If the server refused A and the provider gave B, the flag is set. Should B be
            // refused too, the provider next gets no refused token, and the test below lets B be
            // sent again.
            if (refused && token_ != *refused)
                renewedSinceConnected_ = true;
        }
        // Nothing replaced the refused token: the server would only refuse it again, and a
        // dead token must not keep knocking. A renewed token the server refused keeps
        // knocking along the backoff, since its refusal may not have been about it.
        if (refusedToken_ && token_ == *refusedToken_ && !renewedSinceConnected_)
            throw std::runtime_error("jeton refuse par le serveur, aucun jeton renouvele");
        if (!url_.isEmpty() && !token_.isEmpty())
            co_await open(token_, url_, WhenOpen::replace);
    } catch (const std::exception &e) {
        // The exception may come from a provider that outlived the client.
        if (!self)
            co_return;
        qCWarning(lcMailStompClient).noquote()
            << QStringLiteral("Tentative de reconnexion en echec, replanifiee : ")
                   + QString::fromUtf8(e.what());
        if (!stopped_)
            scheduleReconnect();
    }
}

MailStompStream *MailStompClient::subscribe(const QString &destination)
{
    // operator[] adds an empty entry for a new destination, and a deleted stream reads as null
    // too: both cases create a stream. Otherwise callers share the existing one.
    QPointer<MailStompStream> &stream = streams_[destination];
    if (!stream) {
        stream = new MailStompStream(destination, this);
        QObject::connect(stream, &MailStompStream::lastListenerLeft, this,
                         [this, destination] { unsubscribe(destination); });
    }
    // Without a connection nothing is sent now: onConnect() subscribes whatever streams_ holds.
    if (state_ == MailStompConnectionState::connected)
        subscribeBackend(destination);
    return stream;
}

void MailStompClient::subscribeBackend(const QString &destination)
{
    // One server subscription per destination: a second would deliver each message twice and
    // overwrite the id needed to cancel the first.
    if (serverSubscriptions_.contains(destination) || !connection_)
        return;
    serverSubscriptions_.insert(destination, connection_->subscribe(destination));
}

void MailStompClient::unsubscribe(const QString &destination)
{
    // Empty when the destination was never subscribed on this connection, in which case the server
    // is told nothing.
    const QString id = serverSubscriptions_.take(destination);
    if (!id.isEmpty() && connection_)
        connection_->unsubscribe(id);
    // Taken out of the map before close(), so a slot of closed() that subscribes again gets a new
    // stream and not the dying one.
    if (const QPointer<MailStompStream> stream = streams_.take(destination)) {
        stream->close();
        stream->deleteLater();
    }
}
