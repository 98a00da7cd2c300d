#include "core/auth/auth_refresh_interceptor.h"

#include "auth_session/app_token_policy_denied_exception.h"
#include "core/auth/auth_events.h"
#include "core/auth/auth_interceptor.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "kit/http/http_client.h"

namespace {

const QString kRetriedHeader = QStringLiteral("x-auth-retried");

// The denial as a transport error of the failed request, so that the caller's conversion
// gives kind forbidden with the denial's code.
kit::HttpError asPolicyTransportError(const kit::HttpError &failed,
                                      const AppTokenPolicyDeniedException &denial)
{
    return kit::HttpError(kit::HttpErrorType::other, failed.request(), std::nullopt, denial.message(),
                          std::make_exception_ptr(denial));
}

} // namespace

AuthRefreshInterceptor::AuthRefreshInterceptor(std::shared_ptr<RefreshCoordinator> coordinator,
                                               std::shared_ptr<SecureTokenStorage> storage,
                                               std::shared_ptr<AuthEvents> events,
                                               std::shared_ptr<kit::HttpClient> replayClient)
    : coordinator_(std::move(coordinator)), storage_(std::move(storage)), events_(std::move(events)),
      replayClient_(std::move(replayClient))
{}

QCoro::Task<kit::ErrorStep> AuthRefreshInterceptor::onError(kit::HttpError error)
{
    if (error.statusCode() != 401
        || error.request().headers.value(kRetriedHeader) == QStringLiteral("true")
        // A 401 from anywhere else says nothing about our session, and must never be answered
        // with one of our tokens.
        || !AuthInterceptor::targetsService(error.request()))
        co_return kit::ErrorStep(std::move(error));

    std::optional<QString> token;
    try {
        token = co_await coordinator_->refresh();
    } catch (const AppTokenPolicyDeniedException &denial) {
        events_->renewalPolicyDenied(denial.error());
        throw asPolicyTransportError(error, denial);
    } catch (const kit::HttpError &failure) {
        if (const auto denial = policyDenialIn(failure.inner())) {
            events_->renewalPolicyDenied(denial->error());
            throw;
        }
        co_return kit::ErrorStep(std::move(error)); // renewal undecided: the tokens stay
    } catch (...) {
        co_return kit::ErrorStep(std::move(error));
    }

    if (!token) {
        // The server ended the session.
        co_await storage_->clear();
        events_->sessionExpired();
        co_return kit::ErrorStep(std::move(error));
    }

    kit::HttpRequest replay = error.request();
    replay.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    replay.headers.set(kRetriedHeader, QStringLiteral("true"));
    std::optional<kit::HttpError> replayFailure;
    try {
        auto answer = co_await replayClient_->fetch(replay);
        co_return kit::ErrorStep(std::move(answer));
    } catch (const kit::HttpError &failure) {
        replayFailure = failure;
    } catch (...) {
    }
    if (replayFailure)
        co_return kit::ErrorStep(std::move(*replayFailure));
    co_return kit::ErrorStep(std::move(error));
}
