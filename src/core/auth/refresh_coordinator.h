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

    // The new access token, or absent when the server ended the session. Fails when the
    // renewal could not be decided (exchange unavailable, network, 429, unreadable tokens,
    // access-policy refusal). Concurrent callers share one attempt and its outcome.
    QCoro::Task<std::optional<QString>> refresh();

    bool isRenewing() const { return running_.isValid() && !running_.isFinished(); }

private:
    QCoro::Task<std::optional<QString>> renew();
    QCoro::Task<std::optional<QString>> renewWithRefreshToken(QString refreshToken);
    void throttle(int seconds);

    std::shared_ptr<SecureTokenStorage> storage_;
    std::shared_ptr<kit::HttpClient> refreshClient_;
    std::shared_ptr<AppTokenClient> appTokens_;
    std::shared_ptr<WorkspaceChangeGuard> workspaceGuard_;
    kit::SharedTask<std::optional<QString>> running_;
    // Measured on the monotonic clock, so moving the wall clock back cannot block renewal;
    // the wall-clock instant is kept only for the refusal's text.
    std::optional<qint64> throttledUntilMs_;
    QDateTime throttledUntilWall_;
};
