#include "core/auth/auth_refresh_interceptor.h"

#include "auth_session/app_token_policy_denied_exception.h"
#include "core/auth/auth_interceptor.h"
#include "core/auth/error_type_name.h"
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
    : renewal_(std::move(coordinator), std::move(storage), std::move(events)),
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
        token = co_await renewal_.renew();
    } catch (const AppTokenPolicyDeniedException &denial) {
        throw asPolicyTransportError(error, denial);
    } catch (const kit::HttpError &failure) {
        if (policyDenialIn(failure.inner()))
            throw;
        co_return kit::ErrorStep(std::move(error)); // renewal undecided: the tokens stay
    } catch (...) {
        co_return kit::ErrorStep(std::move(error)); // renewal undecided: the tokens stay
    }
    if (!token)
        co_return kit::ErrorStep(std::move(error)); // the server ended the session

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
        // Not a transport failure: the caller learns of the first 401, and the log of its cause.
        qCWarning(lcAuthHttp).noquote() << QStringLiteral("Rejeu apres renouvellement en echec (")
                                               + currentErrorTypeName() + QLatin1Char(')');
    }
    if (replayFailure)
        co_return kit::ErrorStep(std::move(*replayFailure));
    co_return kit::ErrorStep(std::move(error));
}
