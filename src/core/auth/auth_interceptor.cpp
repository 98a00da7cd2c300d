/*
 * Decides per request whether the stored access token may be attached, and logs failures on their
 * way back. onRequest compares origins first, then waits for a running start-up check, and only
 * then reads the token. Neither hook stops the chain: the request or the error is always passed
 * on.
 */
#include "core/auth/auth_interceptor.h"

#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "kit/http/http_client.h"

Q_LOGGING_CATEGORY(lcAuthHttp, "RezadAzedHTTP")

AuthInterceptor::AuthInterceptor(std::shared_ptr<SecureTokenStorage> storage,
                                 std::shared_ptr<RefreshCoordinator> coordinator)
    : storage_(std::move(storage)), coordinator_(std::move(coordinator))
{}

bool AuthInterceptor::targetsService(const kit::HttpRequest &request)
{
    return !request.baseUrl.isEmpty() && kit::sameOrigin(request.baseUrl, request.url);
}

QString AuthInterceptor::originText(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("<origine indeterminee>");
    QString text = url.scheme().toLower() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() >= 0)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

QCoro::Task<kit::RequestStep> AuthInterceptor::onRequest(kit::HttpRequest request)
{
    if (targetsService(request)) {
        // The wait must come before the read below; a token read earlier could be the one being
        // replaced.
        if (coordinator_)
            co_await coordinator_->waitForRestore();
        const auto token = co_await storage_->readAccessToken();
        // Without a stored token the request still goes out, just with no Authorization header
        // added.
        if (token)
            request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    } else {
        qCWarning(lcAuthHttp).noquote()
            << QStringLiteral("Requete hors du service (") + originText(request.url)
                   + QStringLiteral(") : jeton NON transmis, base=")
                   + request.baseUrl.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    }
    co_return kit::RequestStep(std::move(request));
}

QCoro::Task<kit::ErrorStep> AuthInterceptor::onError(kit::HttpError error)
{
    const auto status = error.statusCode();
    // An error without an HTTP status, such as a failed connection, is logged by its type name
    // instead.
    const QString what = status ? QString::number(*status) : kit::httpErrorTypeName(error.type());
    const QUrl &url = error.request().url;
    qCWarning(lcAuthHttp).noquote() << QStringLiteral("ERR ") + what + QLatin1Char(' ')
                                           + QString::fromLatin1(error.request().method) + QLatin1Char(' ')
                                           + originText(url) + url.path(QUrl::FullyEncoded);
    co_return kit::ErrorStep(std::move(error));
}
