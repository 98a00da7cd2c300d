// The session stack as the program wires it, against the in-process local server: token
// storage over an in-memory protected store, the renewal coordinator, a service client with
// the bearer and renewal layers, the two app-token clients and the session repository.
#pragma once

#include "auth_session/app_token_client.h"
#include "core/auth/auth_events.h"
#include "core/auth/auth_interceptor.h"
#include "core/auth/auth_refresh_interceptor.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/workspace_change_guard.h"
#include "features/auth/data/session_repository.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/local_suite_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

// Builds the parts in order of dependency and lets a test steer and observe them: fault() plans
// the server's answers, requests() reads back what was sent, and the counters tell how often the
// purge and expiry hooks ran. The lambdas capture `this`, which holds because the unique_ptr
// member and the declared destructor leave the struct neither copyable nor movable.
struct SessionFixture {
    static inline const QString kDeviceName = QStringLiteral("RezadAzed testhost (windows)");
    static inline const QString kPassword = QStringLiteral("demo1234");
    static inline const QString kDemo = QStringLiteral("demo@example.test");
    static inline const QString kMfaUser = QStringLiteral("mfa@example.test");
    static inline const QString kOther = QStringLiteral("other@example.test");
    static inline const QString kLogin = QStringLiteral("/api/v1/auth/login");
    static inline const QString kLogout = QStringLiteral("/api/v1/auth/logout");
    static inline const QString kExchange = QStringLiteral("/api/v1/auth/app-token/exchange");
    static inline const QString kAppTokens = QStringLiteral("/api/v1/users/me/app-tokens");

    // Member order matters: fx exists before the constructor body asks it for the origin, and
    // store is ready when storage is built from it.
    std::unique_ptr<LocalSuiteFixture> fx = std::make_unique<LocalSuiteFixture>();
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecureTokenStorage> storage = std::make_shared<SecureTokenStorage>(store);
    std::shared_ptr<AuthEvents> events = std::make_shared<AuthEvents>();
    int purges = 0;
    bool purgeFails = false; // the message-cache purge of a workspace change fails
    // Counts the repository's onSessionExpired hook only. The renewal layer holds `events`
    // directly, so anything it raises there is not counted.
    int expiries = 0;
    std::shared_ptr<WorkspaceChangeGuard> guard;
    std::shared_ptr<RefreshCoordinator> coordinator;
    std::shared_ptr<SessionRepository> repository;

    SessionFixture()
    {
        // The body is a coroutine, so the exception travels in the task and reaches whoever awaits
        // it.
        guard = std::make_shared<WorkspaceChangeGuard>(storage, [this]() -> QCoro::Task<> {
            // Counted before the failure is thrown, so failed purges are included.
            ++purges;
            if (purgeFails)
                throw std::runtime_error("cache store unavailable");
            co_return;
        });
        // The coordinator and its token client get plain clients. The renewal layer uses this same
        // coordinator, so a renewal sent through that layer could come back to itself.
        coordinator = std::make_shared<RefreshCoordinator>(storage, authClient(),
                                                           std::make_shared<AppTokenClient>(authClient()),
                                                           guard);
        SessionRepository::Dependencies deps;
        deps.authClient = authClient();
        deps.storage = storage;
        // serviceClient() hands the coordinator to its interceptors, so it may be called only once
        // the coordinator exists; earlier they would receive null.
        deps.serviceClient = std::make_shared<AppTokenClient>(serviceClient());
        deps.deviceName = kDeviceName;
        deps.onSessionExpired = [this] {
            ++expiries;
            events->sessionExpired();
        };
        deps.refreshCoordinator = coordinator;
        deps.workspaceGuard = guard;
        repository = std::make_shared<SessionRepository>(std::move(deps));
    }
    ~SessionFixture()
    {
        // The objects with clients on the server go first, the server after them, while guard,
        // events and storage are still there. reset() drops only this fixture's reference; a copy
        // held by a test keeps its object alive.
        repository.reset();
        coordinator.reset();
        fx.reset();
    }

    // Makes a new client on each call, without bearer or renewal, so a header or interceptor added
    // to one does not reach another.
    std::shared_ptr<kit::HttpClient> authClient() const
    {
        auto client = std::make_shared<kit::HttpClient>(fx->origin());
        client->setHeader(QStringLiteral("X-Dozozadove-Client"), QStringLiteral("rezadazed/0.0.0 (windows)"));
        return client;
    }
    std::shared_ptr<kit::HttpClient> serviceClient() const
    {
        auto client = authClient();
        client->addInterceptor(std::make_shared<AuthInterceptor>(storage, coordinator));
        // Added after the bearer layer. Its last argument is a separate client with no
        // interceptors, so a request sent through that one does not enter this layer again.
        client->addInterceptor(std::make_shared<AuthRefreshInterceptor>(coordinator, storage, events,
                                                                        std::make_shared<kit::HttpClient>()));
        return client;
    }

    localsuite::AuthService &auth() { return fx->server().auth(); }
    // The email must belong to a user the server knows, since the result is dereferenced directly.
    QString userId(const QString &email) { return auth().userByEmail(email)->id; }

    // The server's request log for one method and path (a path ending in "*" is a prefix).
    QList<localsuite::LoggedRequest> requests(const QString &method, const QString &path) const
    {
        QList<localsuite::LoggedRequest> found;
        const bool prefix = path.endsWith(QLatin1Char('*'));
        // "/a/b*" has the stem "/a/b" and matches "/a/b" itself as well as "/a/b/7"; without the
        // star only the exact path matches. Results keep the order of the log.
        const QString stem = prefix ? path.chopped(1) : path;
        for (const auto &r : fx->requests())
            if (r.method == method && (prefix ? r.path.startsWith(stem) : r.path == stem))
                found.append(r);
        return found;
    }
    static QJsonObject bodyOf(const localsuite::LoggedRequest &request)
    {
        // A body that is not a JSON object, including an empty one, gives an empty object rather
        // than an error.
        return QJsonDocument::fromJson(request.body).object();
    }

    // A fault answering every request to `path` (count -1) or the next `count` ones.
    int fault(const QString &method, const QString &path, int status, const QByteArray &body = {},
              int count = 1, int delayMs = 0)
    {
        // With method, path and status alone, the rule has an empty body, no delay and a count of
        // 1.
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = status;
        rule.body = body;
        rule.count = count;
        rule.delayMs = delayMs;
        return fx->addFault(rule);
    }
};
