// The bearer and renewal layers and the coordinator, against the in-process local server.
#include "auth_session/app_token_client.h"
#include "auth_session/app_token_policy_denied_exception.h"
#include "core/auth/auth_events.h"
#include "core/auth/auth_interceptor.h"
#include "core/auth/auth_refresh_interceptor.h"
#include "core/auth/jwt_claims.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/refresh_token_unreadable_exception.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/workspace_change_guard.h"
#include "core/error/app_error.h"
#include "kit/clock.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"

#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

const QString kSettings = QStringLiteral("/api/v1/settings");
const QString kExchange = QStringLiteral("/api/v1/auth/app-token/exchange");
const QString kRefresh = QStringLiteral("/api/v1/auth/refresh");

struct Outcome {
    int status = 0; // the answer's status, or the failure's (-1 without one)
    std::optional<kit::HttpError> error;
};

// Starts the calls first and only then awaits them, in order, so they are in flight together. The
// path is taken by value because a coroutine outlives its caller's arguments; client is a plain
// pointer and must stay alive until the task ends. Failures other than HttpError are not caught
// and end the whole batch.
QCoro::Task<QList<Outcome>> concurrently(kit::HttpClient *client, QString path, int count)
{
    std::vector<QCoro::Task<kit::HttpResponse>> calls;
    for (int i = 0; i < count; ++i)
        calls.push_back(client->get(path));
    QList<Outcome> outcomes;
    for (auto &call : calls) {
        Outcome outcome;
        try {
            outcome.status = (co_await std::move(call)).statusCode;
        } catch (const kit::HttpError &e) {
            // An HttpError without an answer, such as a failed connection, has no status code and
            // is recorded as -1.
            outcome.status = e.statusCode().value_or(-1);
            outcome.error = e;
        }
        outcomes.append(outcome);
    }
    co_return outcomes;
}

// A secret store whose writes take a while, as the system's do.
class SlowWritesStore : public InMemorySecureStore {
public:
    // Until the 300 ms are over the base store still holds the previous value, so a test can look
    // at the moment between a token's renewal and its arrival in the store.
    QCoro::Task<> write(QString key, QString value) override
    {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(300);
        co_await pause;
        co_await InMemorySecureStore::write(std::move(key), std::move(value));
    }
};

// For calls that must fail. A success ends the whole test process through qFatal(), because there
// would be no error to return; exceptions of another type pass through to the test.
kit::HttpError failureOf(QCoro::Task<kit::HttpResponse> call)
{
    try {
        awaitResult(std::move(call));
    } catch (const kit::HttpError &e) {
        return e;
    }
    qFatal("the call was expected to fail");
}

} // namespace

// Each test starts from tokens seeded in the store and a client whose interceptors add the bearer
// and react to a 401. The outcome is read from three places: the server's request log, the tokens
// left in the store, and the counters for purges and notifications.
class AuthRenewalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> fx;
    // The raw store beneath storage. Tests seed it and read it directly to see what was really
    // saved, while storage can already hold a newer token in memory.
    std::shared_ptr<InMemorySecureStore> store;
    std::shared_ptr<SecureTokenStorage> storage;
    std::shared_ptr<AuthEvents> events;
    std::shared_ptr<RefreshCoordinator> coordinator;
    std::shared_ptr<kit::HttpClient> service;
    std::shared_ptr<kit::FakeClock> clock;
    // Counts the runs of the workspace guard's purge callback, which does nothing else here.
    int purges = 0;
    int notifications = 0;
    QString userId;

    // Goes through fx, so it is usable only between init() and cleanup().
    localsuite::AuthService &auth() { return fx->server().auth(); }

    // Returns the requests in log order and compares the path alone. A query string is logged
    // apart and does not affect the match.
    QList<localsuite::LoggedRequest> requestsTo(const QString &path) const
    {
        QList<localsuite::LoggedRequest> found;
        for (const auto &r : fx->requests())
            if (r.path == path)
                found.append(r);
        return found;
    }

    // An expired access token plus the renewal credential of `mode` ("app" or "refresh").
    QString seedSession(const QString &mode)
    {
        // The access token is issued first and expired at the end, so the stored one is refused
        // with 401 while the renewal credential still works. Another mode, such as "none", leaves
        // just the expired token, with nothing to renew it.
        const QString old = auth().issueAccessToken(userId);
        store->set(SecureTokenStorage::kAccessTokenKey, old);
        if (mode == "app")
            store->set(SecureTokenStorage::kAppTokenKey, auth().issueAppToken(userId, "test device").token);
        else if (mode == "refresh")
            store->set(SecureTokenStorage::kRefreshTokenKey, auth().issueRefreshToken(userId));
        auth().expireAccessTokens();
        return old;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<LocalSuiteFixture>();
        userId = auth().userByEmail("demo@example.test")->id;
        clock = std::make_shared<kit::FakeClock>();
        // From here on the code under test sees a clock that moves only when a test moves it,
        // which lets the throttle test pass minutes without waiting.
        kit::Clock::setCurrent(clock);
        store = std::make_shared<InMemorySecureStore>();
        storage = std::make_shared<SecureTokenStorage>(store);
        events = std::make_shared<AuthEvents>();
        notifications = 0;
        connect(events.get(), &AuthEvents::notified, this, [this] { ++notifications; });
        purges = 0;
        auto guard = std::make_shared<WorkspaceChangeGuard>(storage, [this]() -> QCoro::Task<> {
            ++purges;
            co_return;
        });
        // The coordinator gets plain clients of its own, without the auth interceptors. A 401
        // answering a renewal request therefore cannot set off another renewal.
        coordinator = std::make_shared<RefreshCoordinator>(storage,
                                                           std::make_shared<kit::HttpClient>(fx->origin()),
                                                           std::make_shared<AppTokenClient>(
                                                               std::make_shared<kit::HttpClient>(
                                                                   fx->origin())),
                                                           guard);
        service = std::make_shared<kit::HttpClient>(fx->origin());
        service->setHeader("X-Dozozadove-Client", "rezadazed/0.0.0 (windows)");
        // This interceptor is built without the coordinator, so it does not hold calls back during
        // a start-up check. callsWaitForTheStartUpCheck() builds a second client for that
        // behaviour.
        service->addInterceptor(std::make_shared<AuthInterceptor>(storage));
        service->addInterceptor(std::make_shared<AuthRefreshInterceptor>(coordinator, storage, events,
                                                                         std::make_shared<kit::HttpClient>()));
    }
    void cleanup()
    {
        // The client and the coordinator are dropped before the server they talk to, and the fake
        // clock is taken out last so that it does not stay in force for later tests.
        service.reset();
        coordinator.reset();
        fx.reset();
        kit::Clock::setCurrent(nullptr);
    }

    void bearerGoesToTheServiceOnly()
    {
        const QString token = fx->accessTokenFor();
        store->set(SecureTokenStorage::kAccessTokenKey, token);
        // With an app token, a renewal would be possible: it still must not happen below.
        store->set(SecureTokenStorage::kAppTokenKey, auth().issueAppToken(userId, "test device").token);
        QCOMPARE(awaitResult(service->get(kSettings)).statusCode, 200);
        QCOMPARE(requestsTo(kSettings).last().header("authorization"), "Bearer " + token.toUtf8());

        // The API's host on another port is another origin.
        LocalSuiteFixture other;
        const QString otherOrigin = other.origin().toString();
        // ignoreMessage() has to be registered before the message appears, and the test fails if
        // it does not come. The text must match exactly, so the second line also shows that the
        // query "?q=secret" is left out of the log.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Requete hors du service (" + otherOrigin
                                        + ") : jeton NON transmis, base=" + fx->origin().toString()));
        QTest::ignoreMessage(QtWarningMsg, qPrintable("ERR 401 GET " + otherOrigin + kSettings));
        const auto error = failureOf(service->get(otherOrigin + kSettings + "?q=secret"));
        QCOMPARE(error.statusCode(), 401);
        // Its 401 is not ours to renew: no exchange, no replay, and never a token.
        const auto seen = other.requests();
        // A single request means that no replay was sent to the foreign origin.
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen.first().hasHeader("authorization"));
        QVERIFY(requestsTo(kExchange).isEmpty());
        QVERIFY(requestsTo(kRefresh).isEmpty());
        QCOMPARE(notifications, 0);
    }

    void concurrent401sShareOneRenewal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("renewalPath");
        QTest::newRow("app token") << "app" << kExchange;
        QTest::newRow("refresh token") << "refresh" << kRefresh;
    }
    void concurrent401sShareOneRenewal()
    {
        QFETCH(QString, mode);
        QFETCH(QString, renewalPath);
        const QString old = seedSession(mode);
        // Differs from the workspace named in the renewed token, so the guard has a change to
        // react to and the purge can be counted.
        store->set(SecureTokenStorage::kWorkspaceIdKey, "ws-other");
        // Keeps the renewal open for 300 ms, long enough for the 401s of the three calls to arrive
        // while it is still running.
        auth().setRenewalDelayMs(300);
        fx->clearRequests();

        const auto outcomes = awaitResult(concurrently(service.get(), kSettings, 3));
        for (const auto &o : outcomes)
            QCOMPARE(o.status, 200);

        QCOMPARE(requestsTo(renewalPath).size(), 1);
        const auto newToken = awaitResult(storage->readAccessToken());
        QVERIFY(newToken && *newToken != old);
        // Three calls make six requests to the settings path: three with the old token answered
        // 401, then three marked replays with the new token answered 200.
        int firsts = 0;
        int replays = 0;
        for (const auto &r : requestsTo(kSettings)) {
            if (r.header("x-auth-retried") == "true") {
                ++replays;
                QCOMPARE(r.header("authorization"), "Bearer " + newToken->toUtf8());
                // A replay must keep the headers set on the service client, not just receive the
                // new bearer.
                QCOMPARE(r.header("x-dozozadove-client"), QByteArray("rezadazed/0.0.0 (windows)"));
                QCOMPARE(r.status, 200);
            } else {
                ++firsts;
                QCOMPARE(r.header("authorization"), "Bearer " + old.toUtf8());
                QCOMPARE(r.status, 401);
            }
        }
        QCOMPARE(firsts, 3);
        QCOMPARE(replays, 3);
        // The workspace guard saw the renewed token once, and moved to its workspace.
        QCOMPARE(purges, 1);
        QCOMPARE(store->value(SecureTokenStorage::kWorkspaceIdKey), QStringLiteral("ws-1"));
        QCOMPARE(notifications, 0);
    }

    // The start-up exchange is the process's renewal flight: 401s of calls that left before
    // it wait for it and replay with its token, and no second exchange races it to the store.
    void callsAlreadyOutJoinTheStartUpExchange()
    {
        const QString old = seedSession("app");
        auth().setRenewalDelayMs(300);
        fx->clearRequests();

        // The order matters: the calls are started before restore(), so they leave with the
        // expired token and their 401s meet an exchange that is already running.
        auto calls = concurrently(service.get(), kSettings, 3);
        auto restore = coordinator->restore();
        QVERIFY(coordinator->isRestoring());
        QCOMPARE(awaitResult(std::move(restore)), RefreshCoordinator::Restore::renewed);
        const auto outcomes = awaitResult(std::move(calls));
        for (const auto &o : outcomes)
            QCOMPARE(o.status, 200);

        QCOMPARE(requestsTo(kExchange).size(), 1);
        const auto stored = awaitResult(storage->readAccessToken());
        QVERIFY(stored && *stored != old);
        int replays = 0;
        for (const auto &r : requestsTo(kSettings)) {
            if (r.header("x-auth-retried") == "true") {
                ++replays;
                QCOMPARE(r.header("authorization"), "Bearer " + stored->toUtf8());
            } else {
                // The unmarked requests are the first attempts, and their 401 proves that they
                // left with the old token.
                QCOMPARE(r.status, 401);
            }
        }
        QCOMPARE(replays, 3);
        QVERIFY(!coordinator->isRestoring());
    }

    // A service client that knows the coordinator holds its calls while the start-up check
    // runs: they leave once, with the exchanged token.
    void callsWaitForTheStartUpCheck()
    {
        const QString old = seedSession("app");
        auth().setRenewalDelayMs(200);
        auto held = std::make_shared<kit::HttpClient>(fx->origin());
        // Passing the coordinator is what makes this interceptor wait for a running start-up check
        // before it sends.
        held->addInterceptor(std::make_shared<AuthInterceptor>(storage, coordinator));
        held->addInterceptor(std::make_shared<AuthRefreshInterceptor>(coordinator, storage, events,
                                                                      std::make_shared<kit::HttpClient>()));
        fx->clearRequests();

        // restore() has to be under way before the calls are made, otherwise there would be
        // nothing for them to wait for.
        auto restore = coordinator->restore();
        const auto outcomes = awaitResult(concurrently(held.get(), kSettings, 3));
        for (const auto &o : outcomes)
            QCOMPARE(o.status, 200);
        QCOMPARE(awaitResult(std::move(restore)), RefreshCoordinator::Restore::renewed);
        const auto stored = awaitResult(storage->readAccessToken());
        QVERIFY(stored && *stored != old);
        const auto settings = requestsTo(kSettings);
        // Three requests for three calls: none left early with the expired token, so there is no
        // 401 and no replay.
        QCOMPARE(settings.size(), 3);
        for (const auto &r : settings) {
            QCOMPARE(r.header("authorization"), "Bearer " + stored->toUtf8());
            // The sequence number gives the server's logging order, so a higher one places the
            // call after the exchange.
            QVERIFY(r.seq > requestsTo(kExchange).first().seq);
        }
    }

    // The start-up check ends once the token is exchanged and the workspace checked: the new
    // token is in memory for every reader while the slow store still writes it, and the write
    // then lands.
    void startUpCheckDoesNotWaitForTheStore()
    {
        const QString old = seedSession("app");
        auto slow = std::make_shared<SlowWritesStore>();
        // Carries the seeded session over, expired access token and app token included, so the
        // second coordinator starts from the same state.
        for (auto it = store->values().cbegin(); it != store->values().cend(); ++it)
            slow->set(it.key(), it.value());
        // The workspace the session already had: the guard has nothing to write.
        if (const auto workspace = jwtWorkspaceId(old))
            slow->set(SecureTokenStorage::kWorkspaceIdKey, *workspace);
        auto slowStorage = std::make_shared<SecureTokenStorage>(slow);
        auto guard = std::make_shared<WorkspaceChangeGuard>(slowStorage, []() -> QCoro::Task<> { co_return; });
        RefreshCoordinator starting(slowStorage, std::make_shared<kit::HttpClient>(fx->origin()),
                                    std::make_shared<AppTokenClient>(
                                        std::make_shared<kit::HttpClient>(fx->origin())),
                                    guard);
        QCOMPARE(awaitResult(starting.restore()), RefreshCoordinator::Restore::renewed);
        const auto inMemory = awaitResult(slowStorage->readAccessToken());
        QVERIFY(inMemory && *inMemory != old);
        // The write is still in its 300 ms pause, so the store shows the old token although
        // storage already hands out the new one. The next check polls until both agree.
        QCOMPARE(slow->value(SecureTokenStorage::kAccessTokenKey), std::optional<QString>(old));
        QTRY_COMPARE(slow->value(SecureTokenStorage::kAccessTokenKey), inMemory);
        QTRY_VERIFY(slow->calls().contains(QStringLiteral("read mail.access_token")));
    }

    // Without an app token the start-up check renews nothing; a 401 waiting on it renews
    // afterwards with the refresh token.
    void startUpCheckWithoutAppToken()
    {
        seedSession("refresh");
        // With a refresh token alone, restore() reports noAppToken and leaves the expired access
        // token in place. The call that follows gets its 401 and triggers the one refresh.
        QCOMPARE(awaitResult(coordinator->restore()), RefreshCoordinator::Restore::noAppToken);
        QVERIFY(requestsTo(kExchange).isEmpty());
        QCOMPARE(awaitResult(service->get(kSettings)).statusCode, 200);
        QCOMPARE(requestsTo(kRefresh).size(), 1);
    }

    // The first 401 comes from the expired token and leads to a successful exchange; the second
    // comes from the planted rule. The caller gets the second as it is: one exchange, two settings
    // requests, no further round, and the session is kept.
    void replayAnswered401IsFinal()
    {
        seedSession("app");
        localsuite::FaultRule rule;
        rule.method = "GET";
        rule.path = kSettings;
        rule.status = 401;
        rule.body = R"({"error":"token_expired","message":"still no"})";
        // Limits the rule to requests that carry the retry marker, so the first attempt is still
        // judged by the server's own token check.
        rule.retried = true;
        fx->addFault(rule);
        fx->clearRequests();

        const auto error = failureOf(service->get(kSettings));
        QCOMPARE(error.statusCode(), 401);
        // The error describes the replay and not the first attempt, which the marker on its
        // request shows.
        QCOMPARE(error.request().headers.value("x-auth-retried"), QStringLiteral("true"));
        QCOMPARE(requestsTo(kExchange).size(), 1);
        QCOMPARE(requestsTo(kSettings).size(), 2);
        QVERIFY(awaitResult(storage->readAppToken()).has_value());
        QCOMPARE(notifications, 0);
    }

    void serverEndsTheSession_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("warning");
        QTest::newRow("app token rejected") << "app"
                                            << "App Token rejete par identity : session morte.";
        QTest::newRow("refresh token rejected") << "refresh"
                                                << "Refresh token rejete par identity (401) : session morte.";
    }
    void serverEndsTheSession()
    {
        QFETCH(QString, mode);
        QFETCH(QString, warning);
        seedSession(mode);
        // Both kinds are revoked whatever the mode, so neither credential could rescue the
        // session.
        auth().revokeAllAppTokens();
        auth().revokeAllRefreshTokens();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

        const auto outcomes = awaitResult(concurrently(service.get(), kSettings, 2));
        for (const auto &o : outcomes) {
            // Without a new token there is nothing to replay: the callers get the 401 of their
            // first attempt, whose request has no retry marker.
            QCOMPARE(o.status, 401);
            QVERIFY(!o.error->request().headers.contains("x-auth-retried"));
        }
        QCOMPARE(awaitResult(storage->readAccessToken()), std::nullopt);
        // When the server rejects the credential itself, the whole stored session goes, the
        // renewal token as well as the access token.
        QVERIFY(store->values().isEmpty());
        // Two calls fail together and may each report the end of the session, so the number is
        // left open above one.
        QVERIFY(notifications >= 1);
        // Taking the flag also clears it, which is why the second call returns false.
        QCOMPARE(events->takeExpiredFlag(), true);
        QCOMPARE(events->takeExpiredFlag(), false);
    }

    // Renewal that cannot be decided keeps every token, and the first 401 reaches the caller.
    void undecidedRenewalKeepsTheSession_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("faultStatus");
        QTest::newRow("exchange unavailable") << "app" << kExchange << 503;
        QTest::newRow("exchange answered 403 without policy code") << "app" << kExchange << 403;
        QTest::newRow("refresh server error") << "refresh" << kRefresh << 500;
        QTest::newRow("no renewal credential") << "none" << QString() << 0;
    }
    void undecidedRenewalKeepsTheSession()
    {
        QFETCH(QString, mode);
        QFETCH(QString, faultPath);
        QFETCH(int, faultStatus);
        const QString old = seedSession(mode);
        // The "none" row has no path and plants no rule, as no renewal request is expected there.
        if (!faultPath.isEmpty()) {
            localsuite::FaultRule rule;
            rule.method = "POST";
            rule.path = faultPath;
            rule.status = faultStatus;
            // "forbidden" is not one of the access policy codes, so the row with status 403 counts
            // as undecided. accessPolicyRefusal() shows the other case.
            rule.body = R"({"error":"forbidden","message":"no"})";
            fx->addFault(rule);
        }
        const auto error = failureOf(service->get(kSettings));
        // The caller sees the 401 of its own call and not the 503, 403 or 500 that the renewal
        // met.
        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(AppError::from(error).kind(), AppErrorKind::unauthorized);
        QCOMPARE(store->value(SecureTokenStorage::kAccessTokenKey), old);
        QCOMPARE(notifications, 0);
    }

    // init() leaves the store empty, so there is neither an app token nor a refresh token. That is
    // reported as an unreadable token, since a missing entry does not prove that the server ended
    // the session.
    void missingCredentialsFailTheRenewal()
    {
        try {
            awaitResult(coordinator->refresh());
            QFAIL("expected RefreshTokenUnreadableException");
        } catch (const RefreshTokenUnreadableException &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("RefreshTokenUnreadableException: refresh token illisible depuis le "
                                    "stockage securise (absence non confirmee par le serveur)"));
        }
        // A failed renewal must not leave the coordinator marked as busy.
        QVERIFY(!coordinator->isRenewing());
    }

    void accessPolicyRefusal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::newRow("exchange") << "app"
                                  << "access_policy_denied";
        QTest::newRow("refresh") << "refresh"
                                 << "mfa_enrollment_required";
    }
    void accessPolicyRefusal()
    {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        const QString old = seedSession(mode);
        auth().setPolicyDenial(code);
        // The spy has to be connected before the call, because the signal is emitted while the
        // call is still being handled.
        QSignalSpy denials(events.get(), &AuthEvents::policyDenied);
        const auto error = failureOf(service->get(kSettings));
        // The session holder hears of it, whichever renewal path met it.
        QCOMPARE(denials.size(), 1);
        QCOMPARE(denials.first().first().toString(), code);
        // The policy refusal replaces the 401 that started the renewal: the caller gets a 403 with
        // the server's code, from which the reason can be told.
        const AppError converted = AppError::from(error);
        QCOMPARE(converted.kind(), AppErrorKind::forbidden);
        QCOMPARE(converted.code(), code);
        QCOMPARE(converted.statusCode(), 403);
        // Unlike a rejected credential, a policy refusal keeps the stored token and sends no
        // notification.
        QCOMPARE(store->value(SecureTokenStorage::kAccessTokenKey), old);
        QCOMPARE(notifications, 0);
        QCOMPARE(requestsTo(kSettings).size(), 1); // no replay
    }

    void throttleAfter429_data()
    {
        QTest::addColumn<QByteArray>("retryAfter"); // empty: no header
        QTest::addColumn<int>("pauseSeconds");
        // The pause is 2 s when the header is absent or is a date, which is not interpreted.
        // Numbers are kept between 1 and 300 seconds: "0" becomes 1, "5" stays 5, "9999" becomes
        // 300.
        QTest::newRow("absent") << QByteArray() << 2;
        QTest::newRow("zero") << QByteArray("0") << 1;
        QTest::newRow("five") << QByteArray("5") << 5;
        QTest::newRow("huge") << QByteArray("9999") << 300;
        QTest::newRow("a date") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 2;
    }
    void throttleAfter429()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, pauseSeconds);
        seedSession("refresh");
        localsuite::FaultRule rule;
        rule.method = "POST";
        rule.path = kRefresh;
        rule.status = 429;
        rule.body = R"({"error":"rate_limited","message":"slow down"})";
        if (!retryAfter.isEmpty())
            rule.headers.append({"retry-after", retryAfter});
        fx->addFault(rule);

        // The warning names the pause after the limits are applied, so for "9999" it must say
        // 300s.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Refresh 429 : espacement de %1s avant nouvel essai "
                                                       "(session conservee).")
                                            .arg(pauseSeconds)));
        try {
            awaitResult(coordinator->refresh());
            QFAIL("expected the 429");
        } catch (const kit::HttpError &e) {
            QCOMPARE(e.statusCode(), 429);
        }
        fx->clearRequests();

        // Expects refresh() to refuse by itself during the pause. The refusal is an HttpError of
        // type connectionError, so callers treat it like a network failure and not as the end of
        // the session. QFAIL returns from the lambda only, not from the test.
        auto expectRefused = [&] {
            try {
                awaitResult(coordinator->refresh());
                QFAIL("expected a refusal without request");
            } catch (const kit::HttpError &e) {
                QCOMPARE(e.type(), kit::HttpErrorType::connectionError);
                QVERIFY2(e.message().startsWith("Renouvellement differe : un 429 recent impose un "
                                                "espacement jusqu a "),
                         qPrintable(e.message()));
                QCOMPARE(AppError::from(e).kind(), AppErrorKind::network);
            }
        };
        expectRefused();
        // Moving the wall clock back changes nothing: the pause is measured on monotonic time.
        clock->setNow(clock->now().addSecs(-3600));
        // Stops one millisecond short of the end. For "5" that is 4999 ms, where the refusal must
        // still hold; the last millisecond below reaches 5000 and opens the way.
        clock->advance(std::chrono::milliseconds(pauseSeconds * 1000 - 1));
        expectRefused();
        // The two refusals were decided locally, so the refresh path has seen no request since the
        // log was cleared.
        QVERIFY(requestsTo(kRefresh).isEmpty());

        clock->advance(std::chrono::milliseconds(1));
        // The planted 429 was used up by the first call, so the server now answers the refresh
        // normally.
        QVERIFY(awaitResult(coordinator->refresh()).has_value());
        QCOMPARE(requestsTo(kRefresh).size(), 1);
    }

    void refreshAnswerShapes_data()
    {
        QTest::addColumn<QByteArray>("body"); // "<jwt>" stands for a valid access token
        QTest::addColumn<bool>("givesToken");
        QTest::addColumn<bool>("newRefresh");
        // Tokens are accepted both inside "data" and at the top level. A refresh token that comes
        // without an access token is still stored, though the call then yields no token.
        QTest::newRow("data with access token only")
            << QByteArray(R"({"data":{"access_token":"<jwt>"}})") << true << false;
        QTest::newRow("top-level tokens")
            << QByteArray(R"({"access_token":"<jwt>","refresh_token":"rt-new"})") << true << true;
        // An empty 200 is not an error: refresh() returns no token and the stored refresh token
        // stays as it was.
        QTest::newRow("empty answer") << QByteArray() << false << false;
        QTest::newRow("refresh token only")
            << QByteArray(R"({"data":{"refresh_token":"rt-new"}})") << false << true;
    }
    void refreshAnswerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, givesToken);
        QFETCH(bool, newRefresh);
        seedSession("refresh");
        const QString oldRefresh = *store->value(SecureTokenStorage::kRefreshTokenKey);
        // Issued after seedSession() has expired the earlier tokens, so this one is valid.
        const QString jwt = fx->accessTokenFor();
        localsuite::FaultRule rule;
        rule.method = "POST";
        rule.path = kRefresh;
        rule.status = 200;
        rule.body = QByteArray(body).replace("<jwt>", jwt.toUtf8());
        fx->addFault(rule);

        const auto token = awaitResult(coordinator->refresh());
        QCOMPARE(token, givesToken ? std::optional<QString>(jwt) : std::nullopt);
        // An answer without a refresh token must not erase the stored one, or the next renewal
        // would have nothing to send.
        QCOMPARE(store->value(SecureTokenStorage::kRefreshTokenKey),
                 newRefresh ? QStringLiteral("rt-new") : oldRefresh);
        if (givesToken)
            QCOMPARE(store->value(SecureTokenStorage::kAccessTokenKey), jwt);
    }

    void multipartUploadIsReplayedWithItsForm()
    {
        seedSession("app");
        const QString path = QStringLiteral("/api/v1/upload-probe");
        // Two rules share one path and are told apart by the retry marker: the first attempt meets
        // the 401, the marked replay meets the 200.
        localsuite::FaultRule refuse;
        refuse.method = "POST";
        refuse.path = path;
        refuse.status = 401;
        refuse.retried = false;
        fx->addFault(refuse);
        localsuite::FaultRule accept;
        accept.method = "POST";
        accept.path = path;
        accept.status = 200;
        accept.body = R"({"data":{}})";
        accept.retried = true;
        fx->addFault(accept);
        fx->clearRequests();

        kit::HttpRequest request;
        request.method = "POST";
        request.path = path;
        kit::MultipartForm form;
        form.parts.append(kit::MultipartPart{"file", "PAYLOAD-0123456789", QStringLiteral("note.bin"),
                                             QStringLiteral("application/octet-stream")});
        // The upload is handed over as a form with its parts and not as finished bytes, and its
        // content must be there a second time when the request is replayed.
        request.multipart = form;
        QCOMPARE(awaitResult(service->fetch(request)).statusCode, 200);

        const auto sent = requestsTo(path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("x-auth-retried"), QByteArray("true"));
        // Both the refused attempt and the replay must contain the payload and the file name, so
        // the first sending has not used up the form.
        for (const auto &r : sent) {
            QVERIFY(r.body.contains("PAYLOAD-0123456789"));
            QVERIFY(r.body.contains("note.bin"));
        }
    }
};

RZ_TEST_CLASS(AuthRenewalTest)
#include "auth_renewal_test.moc"
