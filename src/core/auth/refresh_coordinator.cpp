#include "core/auth/refresh_coordinator.h"

#include "auth_session/app_token_client.h"
#include "auth_session/app_token_policy_denied_exception.h"
#include "auth_session/app_token_rejected_exception.h"
#include "core/auth/refresh_token_unreadable_exception.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/workspace_change_guard.h"
#include "core/error/app_error.h"
#include "kit/clock.h"
#include "kit/http/http_client.h"
#include "kit/server_writes.h"
#include "kit/start_detached.h"

#include <QJsonObject>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRefresh, "RezadAzedRefresh")

namespace {
constexpr int kDefaultThrottleSeconds = 2;
constexpr int kMinThrottleSeconds = 1;
constexpr int kMaxThrottleSeconds = 300;

std::optional<QString> textMember(const QJsonObject &object, const QString &name)
{
    const auto value = object.value(name);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
} // namespace

RefreshCoordinator::RefreshCoordinator(std::shared_ptr<SecureTokenStorage> storage,
                                       std::shared_ptr<kit::HttpClient> refreshClient,
                                       std::shared_ptr<AppTokenClient> appTokens,
                                       std::shared_ptr<WorkspaceChangeGuard> workspaceGuard)
    : storage_(std::move(storage)), refreshClient_(std::move(refreshClient)),
      appTokens_(std::move(appTokens)), workspaceGuard_(std::move(workspaceGuard))
{}

QCoro::Task<std::optional<QString>> RefreshCoordinator::refresh()
{
    for (;;) {
        if (!isRenewing()) {
            const auto clock = kit::Clock::current();
            if (throttledUntilMs_ && clock->monotonicMs() < *throttledUntilMs_) {
                kit::HttpRequest request;
                request.method = "POST";
                request.path = QString::fromLatin1(kRefreshPath);
                request.baseUrl = refreshClient_->baseUrl();
                request.url = refreshClient_->resolve(request.path);
                throw kit::HttpError(
                    kit::HttpErrorType::connectionError, request, std::nullopt,
                    QStringLiteral("Renouvellement differe : un 429 recent impose un espacement jusqu a ")
                        + throttledUntilWall_.toLocalTime().toString(
                            QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            }
            throttledUntilMs_.reset();
            running_ = kit::SharedTask<Attempt>::start([this]() { return renew(); });
        }
        const auto attempt = running_;
        const Attempt outcome = co_await attempt.get();
        // A start-up check without an app token renewed nothing: renew now.
        if (outcome.kind != Restore::noAppToken)
            co_return outcome.token;
    }
}

QCoro::Task<RefreshCoordinator::Restore> RefreshCoordinator::restore()
{
    // Set before the first await, so nothing started after this call can miss the flight.
    if (!isRenewing()) {
        throttledUntilMs_.reset();
        running_ = kit::SharedTask<Attempt>::start([this]() { return exchangeAtStart(); });
    }
    restoring_ = running_;
    const auto attempt = running_;
    const Attempt outcome = co_await attempt.get();
    if (outcome.kind == Restore::noAppToken)
        co_return Restore::noAppToken;
    co_return outcome.token ? Restore::renewed : Restore::ended;
}

QCoro::Task<> RefreshCoordinator::waitForRestore()
{
    if (!isRestoring())
        co_return;
    const auto attempt = restoring_;
    try {
        co_await attempt.get();
    } catch (...) {
        // The check's failure is its caller's to handle; the request goes on either way.
    }
}

QCoro::Task<RefreshCoordinator::Attempt> RefreshCoordinator::exchangeAtStart()
{
    auto appTokenRead = storage_->readAppToken();
    // The workspace guard reads the last workspace as soon as the token is exchanged: asked now,
    // right behind the app token, it is in memory by then.
    kit::startDetached(storage_, storage_->readWorkspaceId(), lcRefresh());
    const auto appToken = co_await std::move(appTokenRead);
    if (!appToken || appToken->isEmpty())
        co_return Attempt{Restore::noAppToken, std::nullopt};
    co_return co_await exchange(*appToken);
}

QCoro::Task<RefreshCoordinator::Attempt> RefreshCoordinator::renew()
{
    const auto appToken = co_await storage_->readAppToken();
    if (appToken && !appToken->isEmpty())
        co_return co_await exchange(*appToken);
    const auto refreshToken = co_await storage_->readRefreshToken();
    if (refreshToken && !refreshToken->isEmpty()) {
        const auto token = co_await renewWithRefreshToken(*refreshToken);
        co_return Attempt{token ? Restore::renewed : Restore::ended, token};
    }
    throw RefreshTokenUnreadableException();
}

QCoro::Task<RefreshCoordinator::Attempt> RefreshCoordinator::exchange(QString appToken)
{
    QString accessToken;
    try {
        // The session's own work, whatever started it (a dialog's call that met a 401, the
        // realtime channel reconnecting): no dialog standing meanwhile holds it.
        auto exchanging = kit::startInBackground([&] { return appTokens_->exchange(appToken); });
        const auto exchanged = co_await std::move(exchanging);
        accessToken = exchanged.accessToken;
    } catch (const AppTokenRejectedException &) {
        qCWarning(lcRefresh).noquote() << QStringLiteral("App Token rejete par identity : session morte.");
        co_return Attempt{Restore::ended, std::nullopt};
    }
    // The new token is in memory as the write begins, and every reader then has it; the store
    // keeps its calls in order, so the write lands before any later one. The session goes on
    // without waiting for the write and its read-back, two round trips to the secret storage.
    kit::startDetached(storage_, storage_->writeAccessToken(accessToken), lcRefresh());
    co_await workspaceGuard_->observe(accessToken);
    co_return Attempt{Restore::renewed, accessToken};
}

QCoro::Task<std::optional<QString>> RefreshCoordinator::renewWithRefreshToken(QString refreshToken)
{
    kit::HttpResponse response;
    try {
        auto body = kit::OrderedJson::object();
        body.insert(QStringLiteral("refresh_token"), refreshToken);
        // The session's own work, as the exchange above.
        auto renewing = kit::startInBackground(
            [&] { return refreshClient_->request("POST", QString::fromLatin1(kRefreshPath), body); });
        response = co_await std::move(renewing);
    } catch (const kit::HttpError &error) {
        const auto status = error.statusCode();
        if (status == 403) {
            if (const auto code = accessPolicyDenialCodeOf(error.response()->data))
                throw kit::HttpError(error.type(), error.request(), error.response(), error.message(),
                                     std::make_exception_ptr(AppTokenPolicyDeniedException(*code)));
        } else if (status == 401) {
            qCWarning(lcRefresh).noquote()
                << QStringLiteral("Refresh token rejete par identity (401) : session morte.");
            co_return std::nullopt;
        } else if (status == 429) {
            const int seconds = std::clamp(AppError::from(error).retryAfterSeconds().value_or(
                                               kDefaultThrottleSeconds),
                                           kMinThrottleSeconds, kMaxThrottleSeconds);
            throttle(seconds);
            qCWarning(lcRefresh).noquote()
                << QStringLiteral("Refresh 429 : espacement de %1s avant nouvel essai (session conservee).")
                       .arg(seconds);
        }
        throw;
    }
    // The answer's "data" object when it has one, else the answer itself; an empty answer
    // has no members.
    QJsonObject answer = response.data.toObject();
    if (answer.value(QStringLiteral("data")).isObject())
        answer = answer.value(QStringLiteral("data")).toObject();
    const auto accessToken = textMember(answer, QStringLiteral("access_token"));
    const auto newRefreshToken = textMember(answer, QStringLiteral("refresh_token"));
    if (newRefreshToken)
        co_await storage_->writeRefreshToken(*newRefreshToken);
    if (accessToken) {
        co_await storage_->writeAccessToken(*accessToken);
        co_await workspaceGuard_->observe(*accessToken);
    }
    co_return accessToken;
}

void RefreshCoordinator::throttle(int seconds)
{
    const auto clock = kit::Clock::current();
    throttledUntilMs_ = clock->monotonicMs() + qint64(seconds) * 1000;
    throttledUntilWall_ = clock->now().addSecs(seconds);
}
