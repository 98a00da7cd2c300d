// The realtime client and service against the local suite server's "/ws/mail" endpoint,
// in scaled time (ScaledClock): CONNECT headers, subscriptions, events, the reconnection
// backoff, fresh tokens, renewal of a dead token, session expiry and time-outs.
#include "auth_session/app_token_client.h"
#include "core/auth/auth_events.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/session_renewal.h"
#include "core/auth/workspace_change_guard.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/realtime/realtime_token_source.h"
#include "core/realtime/ws_url_from_http_base.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/realtime_hub.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

#include <algorithm>

using namespace std::chrono_literals;
using localsuite::RealtimeHub;

namespace {

constexpr double kScale = 50; // 1 s of the client's time is 20 ms
// For the tests of the connection's own time-outs: slow enough that an answer held up by a busy
// machine does not count as the server's silence (30 s of the client's time is 3 s).
constexpr double kTimeoutScale = 10;

// Scaled time in which the connection's own time-outs (the wait for CONNECTED, the watch on the
// server's heart-beats, both 30 s) and the server's watch on the client's are out of reach. A
// test that counts frames, bearers or renewals must not see one of them cut in first because
// the machine was slow; the time-outs have tests of their own. The backoff (1 s to 16 s in
// these tests) keeps the scale.
class TimeoutsOutOfReachClock : public kit::ScaledClock {
public:
    using ScaledClock::ScaledClock;
    static constexpr std::chrono::milliseconds kOutOfReach = std::chrono::hours(24);

    std::chrono::milliseconds scaled(std::chrono::milliseconds nominal) const override
    {
        return nominal >= MailStompClient::kConnectTimeout ? kOutOfReach : ScaledClock::scaled(nominal);
    }
};

// Records everything a test looks at.
struct Probe {
    QList<MailStompConnectionState> states;
    QList<std::chrono::milliseconds> delays;
    QList<qint64> delayStartedAt; // elapsed ms when each delay was planned
    QList<qint64> connectingAt;   // elapsed ms of each "connecting"
    QList<MailRealtimeEvent> events;
    QElapsedTimer clock;
};

QString header(const QList<QPair<QString, QString>> &headers, const QString &name)
{
    for (const auto &h : headers)
        if (h.first == name)
            return h.second;
    return {};
}

} // namespace

namespace QTest {
template<>
char *toString(const MailStompConnectionState &state)
{
    return qstrdup(qPrintable(connectionStateName(state)));
}
} // namespace QTest

class MailRealtimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void wsUrl_data();
    void wsUrl();
    void eventDerivedValues();
    void refreshBusWithoutListener();
    void connectCarriesVersionHeartBeatAndBearer();
    void subscribesAfterEveryConnected();
    void depositGivesExactlyOneEvent();
    void framesThatGiveNoEvent_data();
    void framesThatGiveNoEvent();
    void eventTypeFromHeaderOrUnknown();
    void backoffDoublesAndResetsOnSuccess();
    void backoffStaysAtSixtySeconds();
    void reconnectUsesTokenRewrittenInStorage();
    void sessionExpiryStopsTheService();
    void startWithoutTokenThenOnce();
    void stopWhileStartReadsTokenWins();
    void secondConnectIgnoredUnlessForced();
    void serverThatNeverAnswersConnectIsLeft();
    void silentServerIsLeft();
    void errorFrameReconnects();
    void tokenSource_data();
    void tokenSource();
    void refusedTokenIsRenewedBeforeTheNextConnect_data();
    void refusedTokenIsRenewedBeforeTheNextConnect();
    void startWithATokenPastItsExpiry();
    void refusalShapes_data();
    void refusalShapes();
    void renewedTokenRefusedAgainIsNotRenewedAgain();

private:
    void build(MailStompClient::TokenProvider provider = {});
    // Plain scaled time for the tests of the time-outs themselves, before build(); the server's
    // heart-beat on the same scale as the client's 15 s.
    void useTimeoutScale()
    {
        clock_ = std::make_shared<kit::ScaledClock>(kTimeoutScale);
        hub()->setHeartBeatMs(int(15000 / kTimeoutScale));
    }
    QString writeToken();
    // A stored access token and the refresh token that renews it.
    QString writeSession();
    int renewalRequests() const;
    QStringList bearers() const;
    RealtimeHub *hub() { return RealtimeHub::of(server_->server()); }
    bool waitState(MailStompConnectionState state, int timeoutMs = hang_guard::kLimitMs)
    {
        return QTest::qWaitFor([&] { return client_->state() == state; }, timeoutMs);
    }
    int subscriptionsSeen() const { return subscribed_; }

    std::unique_ptr<LocalSuiteFixture> server_;
    std::shared_ptr<kit::ScaledClock> clock_;
    std::shared_ptr<AuthEvents> authEvents_;
    std::shared_ptr<SecureTokenStorage> tokens_;
    std::shared_ptr<RealtimeTokenSource> source_;
    std::shared_ptr<MailStompClient> client_;
    std::unique_ptr<MailRealtimeService> service_;
    std::unique_ptr<Probe> probe_;
    int subscribed_ = 0;
};

void MailRealtimeTest::init()
{
    server_ = std::make_unique<LocalSuiteFixture>();
    // The server's heart-beats and its watch on the client's out of reach as well (see
    // TimeoutsOutOfReachClock); useTimeoutScale() brings them back.
    hub()->setHeartBeatMs(int(TimeoutsOutOfReachClock::kOutOfReach.count()));
    subscribed_ = 0;
    connect(hub(), &RealtimeHub::subscribed, this, [this](const QString &, const QString &destination) {
        if (destination == RealtimeHub::kMailQueue)
            ++subscribed_;
    });
    clock_ = std::make_shared<TimeoutsOutOfReachClock>(kScale);
    authEvents_ = std::make_shared<AuthEvents>();
    tokens_ = std::make_shared<SecureTokenStorage>(std::make_shared<InMemorySecureStore>());
    auto coordinator = std::make_shared<RefreshCoordinator>(
        tokens_, std::make_shared<kit::HttpClient>(server_->origin()),
        std::make_shared<AppTokenClient>(std::make_shared<kit::HttpClient>(server_->origin())),
        std::make_shared<WorkspaceChangeGuard>(tokens_, []() -> QCoro::Task<> { co_return; }));
    source_ = std::make_shared<RealtimeTokenSource>(tokens_,
                                                    std::make_shared<SessionRenewal>(coordinator, tokens_,
                                                                                     authEvents_));
}

void MailRealtimeTest::build(MailStompClient::TokenProvider provider)
{
    client_ = std::make_shared<MailStompClient>(clock_);
    const QString url = wsUrlFromHttpBase(server_->origin().toString());
    if (provider)
        service_ = std::make_unique<MailRealtimeService>(authEvents_, client_, provider, url);
    else
        service_ = std::make_unique<MailRealtimeService>(authEvents_, client_, source_, url);
    probe_ = std::make_unique<Probe>();
    probe_->clock.start();
    Probe *p = probe_.get();
    connect(client_.get(), &MailStompClient::stateChanged, this, [p](MailStompConnectionState s) {
        p->states.append(s);
        if (s == MailStompConnectionState::connecting)
            p->connectingAt.append(p->clock.elapsed());
    });
    connect(client_.get(), &MailStompClient::reconnectScheduled, this, [p](std::chrono::milliseconds d) {
        p->delays.append(d);
        p->delayStartedAt.append(p->clock.elapsed());
    });
    connect(service_.get(), &MailRealtimeService::events, this,
            [p](const MailRealtimeEvent &e) { p->events.append(e); });
}

QString MailRealtimeTest::writeToken()
{
    const QString token = server_->accessTokenFor();
    QCoro::waitFor(tokens_->writeAccessToken(token));
    return token;
}

QString MailRealtimeTest::writeSession()
{
    const QString token = writeToken();
    const QString userId = server_->server().auth().userByEmail(QStringLiteral("demo@example.test"))->id;
    QCoro::waitFor(tokens_->writeRefreshToken(server_->server().auth().issueRefreshToken(userId)));
    return token;
}

int MailRealtimeTest::renewalRequests() const
{
    int n = 0;
    for (const auto &r : server_->requests())
        n += r.method == "POST" && r.path == QLatin1String(RefreshCoordinator::kRefreshPath);
    return n;
}

QStringList MailRealtimeTest::bearers() const
{
    QStringList out;
    for (const auto &frame : RealtimeHub::of(server_->server())->connectFrames())
        out << header(frame, QStringLiteral("Authorization")).remove(QStringLiteral("Bearer "));
    return out;
}

void MailRealtimeTest::cleanup()
{
    kit::Clock::setCurrent(nullptr);
    if (service_)
        QCoro::waitFor(service_->stop());
    service_.reset();
    client_.reset();
    probe_.reset();
    source_.reset();
    tokens_.reset();
    authEvents_.reset();
    server_.reset();
}

void MailRealtimeTest::wsUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::newRow("secure, trailing slash") << "https://api.example.test/"
                                            << "wss://api.example.test/ws/mail";
    QTest::newRow("plain with port") << "http://127.0.0.1:5000"
                                     << "ws://127.0.0.1:5000/ws/mail";
    QTest::newRow("only one slash removed") << "http://h//"
                                            << "ws://h//ws/mail";
}

void MailRealtimeTest::wsUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, url);
    QCOMPARE(wsUrlFromHttpBase(base), url);
}

void MailRealtimeTest::eventDerivedValues()
{
    const MailRealtimeEvent deposited{QStringLiteral("v1.mail.deposited"),
                                      QJsonObject{{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                                                  {QStringLiteral("fromAddress"),
                                                   QStringLiteral("a@example.test")},
                                                  {QStringLiteral("subject"), 5}}};
    QVERIFY(deposited.isDeposited());
    QVERIFY(!deposited.isAccountConnected());
    QCOMPARE(deposited.accountId(), std::optional<QString>(QStringLiteral("acc-1")));
    QCOMPARE(kit::rawForWire(deposited.fromAddress()),
             std::optional<QString>(QStringLiteral("a@example.test")));
    QVERIFY(!deposited.subject());
    const MailRealtimeEvent connected{QStringLiteral("v1.mail.account_connected"), {}};
    QVERIFY(connected.isAccountConnected());
    QCOMPARE(connected.accountId(), std::nullopt);
}

void MailRealtimeTest::refreshBusWithoutListener()
{
    MailRefreshBus bus;
    bus.notifyListeners();
    int heard = 0;
    connect(&bus, &MailRefreshBus::notified, this, [&] { ++heard; });
    bus.notifyListeners();
    QCOMPARE(heard, 1);
}

void MailRealtimeTest::connectCarriesVersionHeartBeatAndBearer()
{
    const QString token = writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    QCOMPARE(hub()->connectFrames().size(), 1);
    const auto headers = hub()->connectFrames().first();
    QCOMPARE(header(headers, QStringLiteral("accept-version")), QStringLiteral("1.0,1.1,1.2"));
    QCOMPARE(header(headers, QStringLiteral("heart-beat")), QStringLiteral("15000,15000"));
    QCOMPARE(header(headers, QStringLiteral("Authorization")), QStringLiteral("Bearer ") + token);
    QCOMPARE(probe_->states, (QList<MailStompConnectionState>{MailStompConnectionState::connecting,
                                                              MailStompConnectionState::connected}));
}

void MailRealtimeTest::subscribesAfterEveryConnected()
{
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(QTest::qWaitFor([&] { return subscriptionsSeen() == 1; }, hang_guard::kLimitMs));
    for (int round = 2; round <= 3; ++round) {
        hub()->drop(QStringLiteral("close"));
        QVERIFY(QTest::qWaitFor([&] { return subscriptionsSeen() == round; }, hang_guard::kLimitMs));
        QCOMPARE(hub()->connections().size(), 1);
        QCOMPARE(hub()->connections().first()->subscriptions.size(), 1);
    }
}

void MailRealtimeTest::depositGivesExactlyOneEvent()
{
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(QTest::qWaitFor([&] { return subscriptionsSeen() == 1; }, hang_guard::kLimitMs));

    // What the server does for every new inbound message of the user.
    server_->server()
        .publishUserEvent(QStringLiteral("u-1"),
                          QJsonObject{{QStringLiteral("eventType"), QStringLiteral("v1.mail.deposited")},
                                      {QStringLiteral("accountId"), QStringLiteral("acc-1")},
                                      {QStringLiteral("fromAddress"), QStringLiteral("alice@example.test")},
                                      {QStringLiteral("subject"), QStringLiteral("Hello")}});
    // Another user's event never reaches this connection.
    server_->server().publishUserEvent(QStringLiteral("u-3"),
                                       QJsonObject{{QStringLiteral("eventType"),
                                                    QStringLiteral("v1.mail.deposited")}});
    // The user's next event is the barrier: the other user's, published before it, would have
    // come before it on the one connection.
    server_->server().publishUserEvent(QStringLiteral("u-1"),
                                       QJsonObject{{QStringLiteral("eventType"),
                                                    QStringLiteral("v1.mail.account_connected")}});

    QVERIFY(QTest::qWaitFor([&] { return probe_->events.size() >= 2; }, hang_guard::kLimitMs));
    QCoreApplication::processEvents();
    QCOMPARE(probe_->events.size(), 2);
    QVERIFY(probe_->events.last().isAccountConnected());
    const MailRealtimeEvent &event = probe_->events.first();
    QVERIFY(event.isDeposited());
    QCOMPARE(event.accountId(), std::optional<QString>(QStringLiteral("acc-1")));
    QCOMPARE(kit::rawForWire(event.fromAddress()),
             std::optional<QString>(QStringLiteral("alice@example.test")));
    QCOMPARE(kit::rawForWire(event.subject()), std::optional<QString>(QStringLiteral("Hello")));
}

void MailRealtimeTest::framesThatGiveNoEvent_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("a JSON text") << QByteArray("\"v1.mail.deposited\"");
    QTest::newRow("empty") << QByteArray();
}

// Each bad frame is followed by a good one: only the good one becomes an event, and the
// connection stays up.
void MailRealtimeTest::framesThatGiveNoEvent()
{
    QFETCH(QByteArray, body);
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(QTest::qWaitFor([&] { return subscriptionsSeen() == 1; }, hang_guard::kLimitMs));
    QCOMPARE(hub()->push({}, {}, body), 1);
    QCOMPARE(hub()->push({}, {}, QByteArray(R"({"eventType":"v1.mail.account_connected"})")), 1);
    // The good frame is the barrier: the bad one, pushed before it, has been read by then.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::ranges::any_of(probe_->events,
                                       [](const MailRealtimeEvent &e) { return e.isAccountConnected(); });
        },
        hang_guard::kLimitMs));
    QCOMPARE(probe_->events.size(), 1);
    QVERIFY(probe_->events.first().isAccountConnected());
    QCOMPARE(client_->state(), MailStompConnectionState::connected);
}

void MailRealtimeTest::eventTypeFromHeaderOrUnknown()
{
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(QTest::qWaitFor([&] { return subscriptionsSeen() == 1; }, hang_guard::kLimitMs));
    hub()->push({}, {{QStringLiteral("eventType"), QStringLiteral("from-header")}},
                QByteArray(R"({"eventType":"from-body"})"));
    hub()->push({}, {{QStringLiteral("eventType"), QStringLiteral("from-header")}}, QByteArray("{}"));
    hub()->push({}, {}, QByteArray(R"({"accountId":"acc-1"})"));
    QVERIFY(QTest::qWaitFor([&] { return probe_->events.size() == 3; }, hang_guard::kLimitMs));
    QCOMPARE(probe_->events[0].eventType, QStringLiteral("from-body"));
    QCOMPARE(probe_->events[1].eventType, QStringLiteral("from-header"));
    QCOMPARE(probe_->events[2].eventType, QStringLiteral("unknown"));
    QCOMPARE(probe_->events[2].accountId(), std::optional<QString>(QStringLiteral("acc-1")));
}

void MailRealtimeTest::backoffDoublesAndResetsOnSuccess()
{
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));

    // The drop, then four refused attempts: five failures in a row.
    hub()->refuse(4, QStringLiteral("http"));
    hub()->drop(QStringLiteral("close"));
    QVERIFY(QTest::qWaitFor(
        [&] { return probe_->delays.size() == 5 && client_->state() == MailStompConnectionState::connected; },
        hang_guard::kLimitMs));
    QCOMPARE(probe_->delays, (QList<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s}));
    // Each attempt waited its delay (in scaled time), measured from its planning.
    for (qsizetype i = 0; i < probe_->delays.size(); ++i) {
        const qint64 planned = probe_->delayStartedAt[i];
        const qint64 started = probe_->connectingAt[i + 1];
        QVERIFY2(started - planned >= qint64(0.9 * probe_->delays[i].count() / kScale),
                 qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(i).arg(started - planned)));
    }
    // A success resets the backoff.
    hub()->drop(QStringLiteral("abort"));
    QVERIFY(QTest::qWaitFor([&] { return probe_->delays.size() == 6; }, hang_guard::kLimitMs));
    QCOMPARE(probe_->delays.last(), 1s);
    QVERIFY(waitState(MailStompConnectionState::connected));
}

void MailRealtimeTest::backoffStaysAtSixtySeconds()
{
    clock_ = std::make_shared<kit::ScaledClock>(400);
    writeToken();
    build();
    hub()->refuse(1000, QStringLiteral("http"));
    QCoro::waitFor(service_->start());
    QVERIFY(QTest::qWaitFor([&] { return probe_->delays.size() == 9; }, hang_guard::kLimitMs));
    QCOMPARE(probe_->delays, (QList<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 30s, 60s, 60s, 60s}));
    QCOMPARE(client_->state(), MailStompConnectionState::reconnecting);
}

void MailRealtimeTest::reconnectUsesTokenRewrittenInStorage()
{
    const QString first = writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    const QString renewed = writeToken();
    QVERIFY(renewed != first);
    hub()->drop(QStringLiteral("close"));
    QVERIFY(QTest::qWaitFor([&] { return hub()->connectFrames().size() == 2; }, hang_guard::kLimitMs));
    QCOMPARE(header(hub()->connectFrames().last(), QStringLiteral("Authorization")),
             QStringLiteral("Bearer ") + renewed);
    QVERIFY(waitState(MailStompConnectionState::connected));

    // An empty stored token keeps the last one in use.
    QCoro::waitFor(tokens_->writeAccessToken(QString()));
    hub()->drop(QStringLiteral("close"));
    QVERIFY(QTest::qWaitFor([&] { return hub()->connectFrames().size() == 3; }, hang_guard::kLimitMs));
    QCOMPARE(header(hub()->connectFrames().last(), QStringLiteral("Authorization")),
             QStringLiteral("Bearer ") + renewed);
}

void MailRealtimeTest::sessionExpiryStopsTheService()
{
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    QTest::ignoreMessage(QtInfoMsg, "Session expiree : arret du temps reel");
    authEvents_->sessionExpired();
    QVERIFY(waitState(MailStompConnectionState::offline));
    QVERIFY(!service_->isStarted());
    QVERIFY(QTest::qWaitFor([&] { return hub()->connections().isEmpty(); }, hang_guard::kLimitMs));
    // Well past several backoff delays, on the client's own clock: a reconnection planned
    // after the expiry would have had its delay run out by then (its timer was due first).
    QCoro::waitFor(clock_->sleep(std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    QCOMPARE(client_->state(), MailStompConnectionState::offline);
    QCOMPARE(hub()->connectFrames().size(), 1);
    QVERIFY(probe_->delays.isEmpty());

    // The next start connects again.
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
}

void MailRealtimeTest::startWithoutTokenThenOnce()
{
    build();
    QTest::ignoreMessage(QtDebugMsg, "start() ignore : aucun token (non connecte)");
    QCoro::waitFor(service_->start());
    QVERIFY(!service_->isStarted());
    // The start with a token below is the barrier: a connection the first start had begun
    // would have sent its CONNECT before, and the count at the end would hold it.
    QVERIFY(hub()->connectFrames().isEmpty());
    QCOMPARE(client_->state(), MailStompConnectionState::offline);

    writeToken();
    QCoro::waitFor(service_->start());
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    // Nothing marks that the second start opens nothing: this wait can only miss a second
    // CONNECT on a slow machine, never fail falsely.
    QTest::qWait(100);
    QCOMPARE(hub()->connectFrames().size(), 1);
}

void MailRealtimeTest::stopWhileStartReadsTokenWins()
{
    const QString token = server_->accessTokenFor();
    build([token](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        const QString kept = token;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(50);
        co_await timer;
        co_return kept;
    });
    auto starting = service_->start();
    QCoro::waitFor(service_->stop());
    QCoro::waitFor(std::move(starting));
    // The start is over and left the client offline; nothing marks that no CONNECT follows:
    // this wait can only miss one on a slow machine, never fail falsely.
    QTest::qWait(150);
    QVERIFY(!service_->isStarted());
    QCOMPARE(client_->state(), MailStompConnectionState::offline);
    QVERIFY(hub()->connectFrames().isEmpty());
}

void MailRealtimeTest::secondConnectIgnoredUnlessForced()
{
    client_ = std::make_shared<MailStompClient>(clock_);
    const QString url = wsUrlFromHttpBase(server_->origin().toString());
    const QString first = server_->accessTokenFor();
    const QString second = server_->accessTokenFor();
    QCoro::waitFor(client_->open(first, url));
    QCOMPARE(client_->state(), MailStompConnectionState::connecting);
    QTest::ignoreMessage(QtInfoMsg, "connect() ignore (etat=MailStompConnectionState.connecting)");
    QCoro::waitFor(client_->open(second, url));
    QVERIFY(waitState(MailStompConnectionState::connected));
    QCOMPARE(hub()->connectFrames().size(), 1);
    QCOMPARE(header(hub()->connectFrames().last(), QStringLiteral("Authorization")),
             QStringLiteral("Bearer ") + first);

    QCoro::waitFor(client_->open(second, url, MailStompClient::WhenOpen::replace));
    QVERIFY(waitState(MailStompConnectionState::connected));
    QVERIFY(QTest::qWaitFor([&] { return hub()->connections().size() == 1; }, hang_guard::kLimitMs));
    QCOMPARE(hub()->connectFrames().size(), 2);
    QCOMPARE(header(hub()->connectFrames().last(), QStringLiteral("Authorization")),
             QStringLiteral("Bearer ") + second);
    QCoro::waitFor(client_->close());
    QCOMPARE(client_->state(), MailStompConnectionState::offline);
}

void MailRealtimeTest::serverThatNeverAnswersConnectIsLeft()
{
    useTimeoutScale();
    writeToken();
    build();
    hub()->refuse(1, QStringLiteral("ignore"));
    QCoro::waitFor(service_->start());
    QVERIFY(QTest::qWaitFor([&] { return !probe_->delays.isEmpty(); }, hang_guard::kLimitMs));
    // Left 30 s (scaled) after it started connecting.
    QVERIFY(probe_->delayStartedAt.first() - probe_->connectingAt.first()
            >= qint64(0.9 * 30000 / kTimeoutScale));
    QCOMPARE(probe_->delays.first(), 1s);
    QVERIFY(waitState(MailStompConnectionState::connected));
    QCOMPARE(hub()->connectFrames().size(), 2);
}

void MailRealtimeTest::silentServerIsLeft()
{
    useTimeoutScale();
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    hub()->setSilent(true);
    QVERIFY(QTest::qWaitFor([&] { return !probe_->delays.isEmpty(); }, hang_guard::kLimitMs));
    hub()->setSilent(false);
    QVERIFY(waitState(MailStompConnectionState::connected));
    QCOMPARE(hub()->connectFrames().size(), 2);
}

void MailRealtimeTest::errorFrameReconnects()
{
    writeToken();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Frame ERROR STOMP \\(going_away\\)")));
    hub()->drop(QStringLiteral("error"), QStringLiteral("going_away"));
    QVERIFY(QTest::qWaitFor([&] { return probe_->delays.size() == 1; }, hang_guard::kLimitMs));
    QVERIFY(waitState(MailStompConnectionState::connected));
    // Nothing marks the last of the dropped connection: this wait can only miss a second
    // terminal event on a slow machine, never fail falsely.
    QTest::qWait(100);
    // One terminal event per connection: the ERROR and the close that follows count once.
    QCOMPARE(probe_->delays.size(), 1);
}

// What the token source hands the connection. The stored token while it holds; once dead (past
// its own expiry, or the very token the server refused) the shared renewal's token; nothing when
// the server refuses the renewal, which ends the session; a failure, every token kept, when the
// renewal could not be decided. Callers that ask together share one renewal.
void MailRealtimeTest::tokenSource_data()
{
    QTest::addColumn<bool>("pastItsExpiry");
    QTest::addColumn<bool>("refusedByTheServer");
    QTest::addColumn<QString>("renewal"); // "answers", "refused", "unreachable", or "elsewhere" (done already)
    QTest::addColumn<int>("callers");
    QTest::addColumn<QString>("handed"); // "stored", "renewed", "nothing" or "failure"
    QTest::addColumn<int>("renewals");

    QTest::newRow("valid token") << false << false << "answers" << 1 << "stored" << 0;
    QTest::newRow("refused token already renewed elsewhere")
        << false << true << "elsewhere" << 1 << "stored" << 0;
    QTest::newRow("past its expiry, renewal answers") << true << false << "answers" << 1 << "renewed" << 1;
    QTest::newRow("refused by the server, renewal answers")
        << false << true << "answers" << 1 << "renewed" << 1;
    QTest::newRow("renewal refused") << false << true << "refused" << 1 << "nothing" << 1;
    QTest::newRow("renewal unreachable") << false << true << "unreachable" << 1 << "failure" << 1;
    QTest::newRow("two reconnections racing one renewal")
        << false << true << "answers" << 2 << "renewed" << 1;
}

void MailRealtimeTest::tokenSource()
{
    QFETCH(bool, pastItsExpiry);
    QFETCH(bool, refusedByTheServer);
    QFETCH(QString, renewal);
    QFETCH(int, callers);
    QFETCH(QString, handed);
    QFETCH(int, renewals);

    const QString stored = writeSession();
    int expiries = 0;
    connect(authEvents_.get(), &AuthEvents::notified, this, [&expiries] { ++expiries; });
    if (pastItsExpiry)
        kit::Clock::setCurrent(
            std::make_shared<kit::FakeClock>(QDateTime::currentDateTimeUtc().addSecs(3600)));
    std::optional<QString> refused;
    if (refusedByTheServer)
        refused = renewal == QLatin1String("elsewhere") ? QStringLiteral("an.older.token") : stored;
    if (renewal == QLatin1String("refused")) {
        server_->server().auth().revokeAllRefreshTokens();
        QTest::ignoreMessage(QtWarningMsg, "Refresh token rejete par identity (401) : session morte.");
    } else if (renewal == QLatin1String("unreachable")) {
        localsuite::FaultRule cut;
        cut.method = QStringLiteral("POST");
        cut.path = QString::fromLatin1(RefreshCoordinator::kRefreshPath);
        cut.drop = true;
        server_->addFault(cut);
    }

    std::vector<QCoro::Task<std::optional<QString>>> asked;
    for (int i = 0; i < callers; ++i)
        asked.push_back(source_->token(refused));
    QList<TaskOutcome<std::optional<QString>>> outcomes;
    for (auto &task : asked)
        outcomes << outcomeOf(std::move(task));

    const std::optional<QString> now = awaitResult(tokens_->readAccessToken());
    for (const auto &outcome : std::as_const(outcomes)) {
        if (handed == QLatin1String("failure")) {
            QVERIFY(!outcome.ok());
            QVERIFY(outcome.errorAs<kit::HttpError>());
            continue;
        }
        QVERIFY(outcome.ok());
        if (handed == QLatin1String("stored"))
            QCOMPARE(*outcome.value, std::optional<QString>(stored));
        else if (handed == QLatin1String("renewed"))
            QVERIFY(*outcome.value && **outcome.value != stored && *outcome.value == now);
        else
            QCOMPARE(*outcome.value, std::nullopt);
    }
    QCOMPARE(renewalRequests(), renewals);
    // Only the server's refusal ends the session; a failed renewal keeps the stored token.
    QCOMPARE(expiries > 0, handed == QLatin1String("nothing"));
    if (handed == QLatin1String("nothing"))
        QCOMPARE(now, std::nullopt);
    if (handed == QLatin1String("failure") || handed == QLatin1String("stored"))
        QCOMPARE(now, std::optional<QString>(stored));
}

// The server drops the connection after expiring the token. The next CONNECT still carries it
// (nothing said it was dead); its ERROR makes the following attempt renew first, so the dead
// token is sent once, and a renewal cut off by the network only delays the recovery.
void MailRealtimeTest::refusedTokenIsRenewedBeforeTheNextConnect_data()
{
    QTest::addColumn<int>("renewalsCutOff");
    QTest::newRow("renewal answers") << 0;
    QTest::newRow("first renewal cut off") << 1;
}

void MailRealtimeTest::refusedTokenIsRenewedBeforeTheNextConnect()
{
    QFETCH(int, renewalsCutOff);
    const QString dead = writeSession();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));
    if (renewalsCutOff) {
        localsuite::FaultRule cut;
        cut.method = QStringLiteral("POST");
        cut.path = QString::fromLatin1(RefreshCoordinator::kRefreshPath);
        cut.drop = true;
        cut.count = renewalsCutOff;
        server_->addFault(cut);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^Tentative de reconnexion en echec, replanifiee : ")));
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Frame ERROR STOMP \\(token_expired\\)")));
    server_->server().auth().expireAccessTokens();
    hub()->drop(QStringLiteral("close"));

    QVERIFY(QTest::qWaitFor(
        [&] { return probe_->delays.size() >= 2 && client_->state() == MailStompConnectionState::connected; },
        hang_guard::kLimitMs));
    QStringList bearers;
    for (const auto &frame : hub()->connectFrames())
        bearers << header(frame, QStringLiteral("Authorization"));
    QCOMPARE(bearers.count(QStringLiteral("Bearer ") + dead), 2); // the first connection, then once more
    const std::optional<QString> renewed = awaitResult(tokens_->readAccessToken());
    QVERIFY(renewed && *renewed != dead);
    QCOMPARE(bearers.last(), QStringLiteral("Bearer ") + *renewed);
    QCOMPARE(renewalRequests(), 1 + renewalsCutOff);
    // The backoff went on through the failed renewal: one more step for each.
    QCOMPARE(probe_->delays.size(), qsizetype(2 + renewalsCutOff));
    QVERIFY(service_->isStarted());
}

// A stored token already past its expiry is never sent: the start renews first. When that
// renewal cannot be made, the connection waits its backoff and the next attempt renews.
void MailRealtimeTest::startWithATokenPastItsExpiry()
{
    const QString stale = writeSession();
    kit::Clock::setCurrent(std::make_shared<kit::FakeClock>(QDateTime::currentDateTimeUtc().addSecs(3600)));
    build();
    localsuite::FaultRule cut;
    cut.method = QStringLiteral("POST");
    cut.path = QString::fromLatin1(RefreshCoordinator::kRefreshPath);
    cut.drop = true;
    server_->addFault(cut);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^start\\(\\) : jeton indisponible")));

    QCoro::waitFor(service_->start());
    QVERIFY(service_->isStarted());
    QCOMPARE(client_->state(), MailStompConnectionState::reconnecting);
    QVERIFY(waitState(MailStompConnectionState::connected));
    QCOMPARE(renewalRequests(), 2);
    QCOMPARE(hub()->connectFrames().size(), 1);
    const QString sent = header(hub()->connectFrames().first(), QStringLiteral("Authorization"));
    QVERIFY(sent != QStringLiteral("Bearer ") + stale);
    QCOMPARE(sent, QStringLiteral("Bearer ") + awaitResult(tokens_->readAccessToken()).value_or(QString()));
}

// However the server turns a token down before CONNECTED (its words, none, or a close), the
// next attempt renews that token once and connects with the renewal; the backoff goes on.
// After CONNECTED an ERROR renews only when its words say the token is dead.
void MailRealtimeTest::refusalShapes_data()
{
    QTest::addColumn<QString>("shape"); // "error", "bare error" (no message header), "close",
                                        // or "error after connected"
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("renewals");

    for (const char *words : {"unauthorized: bad or expired bearer token", "Access refused", "401",
                              "Bad CONNECT", "token_expired"})
        QTest::newRow(words) << "error" << QString::fromUtf8(words) << 1;
    QTest::newRow("no message header") << "bare error" << QString() << 1;
    QTest::newRow("closed after CONNECT") << "close" << QString() << 1;
    QTest::newRow("ERROR after CONNECTED, going away") << "error after connected"
                                                       << "going_away" << 0;
    QTest::newRow("ERROR after CONNECTED, Access refused") << "error after connected"
                                                           << "Access refused" << 0;
    QTest::newRow("ERROR after CONNECTED, token expired") << "error after connected"
                                                          << "token_expired" << 1;
}

void MailRealtimeTest::refusalShapes()
{
    QFETCH(QString, shape);
    QFETCH(QString, message);
    QFETCH(int, renewals);

    const QString first = writeSession();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));

    if (shape == QLatin1String("error after connected")) {
        // The token still holds on the server: only the frame's words can say otherwise.
        hub()->drop(QStringLiteral("error"), message);
    } else {
        if (shape == QLatin1String("close"))
            hub()->setCloseOnRefusal(true);
        else if (shape == QLatin1String("bare error"))
            hub()->setRefusalMessage(std::nullopt);
        else if (message != QLatin1String("token_expired"))
            hub()->setRefusalMessage(message);
        server_->server().auth().expireAccessTokens();
        hub()->drop(QStringLiteral("close"));
    }

    const bool afterConnected = shape == QLatin1String("error after connected");
    // The first CONNECT, then the refused one unless the server had let the first in, then one
    // that the server lets in.
    const qsizetype connects = afterConnected ? 2 : 3;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return hub()->connectFrames().size() >= connects
                   && client_->state() == MailStompConnectionState::connected;
        },
        hang_guard::kLimitMs));
    // Each renewal precedes the CONNECT it is for; nothing marks that no more follow: this
    // wait can only miss one on a slow machine, never fail falsely.
    QTest::qWait(100);
    QCOMPARE(renewalRequests(), renewals);
    const std::optional<QString> now = awaitResult(tokens_->readAccessToken());
    QVERIFY(now);
    QStringList expected{first, first};
    if (afterConnected)
        expected = QStringList{first, *now};
    else
        expected << *now;
    QCOMPARE(bearers(), expected);
    QCOMPARE(*now != first, renewals == 1);
    // The refusal counted as a failure of the backoff: the drop waited 1 s, the refusal 2 s.
    const QList<std::chrono::milliseconds> delays = afterConnected ? QList<std::chrono::milliseconds>{1s}
                                                                   : QList<std::chrono::milliseconds>{1s, 2s};
    QCOMPARE(probe_->delays, delays);
}

// A server that turns the renewed token down as well (for reasons of its own) is not asked for
// another renewal: the renewed token waits its turn along the backoff until it is let in. The
// CONNECTED that follows makes the next refusal renew again.
void MailRealtimeTest::renewedTokenRefusedAgainIsNotRenewedAgain()
{
    const QString first = writeSession();
    build();
    QCoro::waitFor(service_->start());
    QVERIFY(waitState(MailStompConnectionState::connected));

    hub()->setRefusalMessage(QStringLiteral("Access refused"));
    hub()->refuse(3, QStringLiteral("error"));
    hub()->drop(QStringLiteral("close"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return hub()->connectFrames().size() == 5
                   && client_->state() == MailStompConnectionState::connected;
        },
        hang_guard::kLimitMs));
    const QString second = awaitResult(tokens_->readAccessToken()).value_or(QString());
    QVERIFY(!second.isEmpty() && second != first);
    QCOMPARE(renewalRequests(), 1);
    QCOMPARE(bearers(), (QStringList{first, first, second, second, second}));
    QCOMPARE(probe_->delays, (QList<std::chrono::milliseconds>{1s, 2s, 4s, 8s}));

    server_->server().auth().expireAccessTokens();
    hub()->drop(QStringLiteral("close"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return hub()->connectFrames().size() == 7
                   && client_->state() == MailStompConnectionState::connected;
        },
        hang_guard::kLimitMs));
    const QString third = awaitResult(tokens_->readAccessToken()).value_or(QString());
    QCOMPARE(renewalRequests(), 2);
    QCOMPARE(bearers().mid(5), (QStringList{second, third}));
    QVERIFY(third != second);
    QCOMPARE(probe_->delays.mid(4), (QList<std::chrono::milliseconds>{1s, 2s}));
}

RZ_TEST_CLASS(MailRealtimeTest)
#include "mail_realtime_test.moc"
