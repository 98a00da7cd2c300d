// Renews the session: one renewal at a time for the whole process, shared by every service
// client and every concurrent 401. It exchanges the device's app token for a new access
// token or, without one, uses the refresh token; after a 429 it refuses new attempts until
// the server's delay has passed.
#pragma once

#include "kit/shared_task.h"

#include <QLoggingCategory>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppTokenClient;
class SecureTokenStorage;
class WorkspaceChangeGuard;

namespace kit {
class HttpClient;
}

Q_DECLARE_LOGGING_CATEGORY(lcRefresh)

class RefreshCoordinator {
public:
    static constexpr const char *kRefreshPath = "/api/v1/auth/refresh";

    // `refreshClient` is an authentication client (no interceptors) on the API origin;
    // `appTokens` speaks the exchange through another one.
    RefreshCoordinator(std::shared_ptr<SecureTokenStorage> storage,
                       std::shared_ptr<kit::HttpClient> refreshClient,
                       std::shared_ptr<AppTokenClient> appTokens,
                       std::shared_ptr<WorkspaceChangeGuard> workspaceGuard);

    // What the start-up check of the session came to.
    enum class Restore {
        noAppToken, // nothing to exchange: the stored access token stands as it is
        renewed,    // a fresh access token is stored
        ended,      // the server rejected the app token
    };

    // The new access token, or absent when the server ended the session. Fails when the
    // renewal could not be decided (exchange unavailable, network, 429, unreadable tokens,
    // access-policy refusal). Concurrent callers share one attempt and its outcome.
    QCoro::Task<std::optional<QString>> refresh();

    // The start-up exchange of the app token, run as the process's renewal flight: the flight
    // is in place when this returns to its caller's first await, so a 401 met meanwhile joins
    // it and every request waits for it in waitForRestore(). Fails as refresh() does, except
    // that the exchange's own refusals (unavailable, policy) reach the caller as they are.
    QCoro::Task<Restore> restore();
    // Completes once the start-up check (if one runs) has decided; never fails.
    QCoro::Task<> waitForRestore();

    bool isRenewing() const { return running_.isValid() && !running_.isFinished(); }
    bool isRestoring() const { return restoring_.isValid() && !restoring_.isFinished(); }

private:
    struct Attempt {
        Restore kind = Restore::renewed;
        std::optional<QString> token;
    };

    QCoro::Task<Attempt> renew();
    QCoro::Task<Attempt> exchangeAtStart();
    QCoro::Task<Attempt> exchange(QString appToken);
    QCoro::Task<std::optional<QString>> renewWithRefreshToken(QString refreshToken);
    void throttle(int seconds);

    std::shared_ptr<SecureTokenStorage> storage_;
    std::shared_ptr<kit::HttpClient> refreshClient_;
    std::shared_ptr<AppTokenClient> appTokens_;
    std::shared_ptr<WorkspaceChangeGuard> workspaceGuard_;
    kit::SharedTask<Attempt> running_;
    kit::SharedTask<Attempt> restoring_; // the start-up flight, also in running_ while it runs
    // Measured on the monotonic clock, so moving the wall clock back cannot block renewal;
    // the wall-clock instant is kept only for the refusal's text.
    std::optional<qint64> throttledUntilMs_;
    QDateTime throttledUntilWall_;
};
