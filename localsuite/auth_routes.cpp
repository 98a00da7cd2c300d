// Login, token renewal, logout and the user's app tokens.
#include "auth_routes.h"

#include "auth_service.h"
#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonObject>

namespace localsuite {

namespace {

// The denial text is both switch and error code: empty lets the request pass, anything else
// becomes the code of a 403. Login, refresh and exchange call this after the credentials were
// accepted, so wrong credentials still get their 401.
void refuseWhenPolicyDenies(const AuthService &auth)
{
    if (!auth.policyDenial().isEmpty())
        throw HttpError(403, auth.policyDenial(),
                        QStringLiteral("Refused by the organisation's access policy"));
}

// Being noreturn, it tells the compiler that the code after a failed lookup is not reached, so the
// optional can be dereferenced there.
[[noreturn]] void unauthorized(const QString &message)
{
    throw HttpError(401, QStringLiteral("unauthorized"), message);
}

} // namespace

// The handlers keep a reference to the AuthService of the server, so it must outlive them. Routes
// marked Access::Public must work without a valid access token. The two app-token routes at the
// end use the default access instead and rely on request.userId, which AuthService::authenticate
// fills in.
void registerAuthRoutes(LocalSuiteServer &server)
{
    AuthService &auth = server.auth();

    // The checks run in a fixed order: password, second factor, policy. Tokens are issued only
    // after all three pass, so a refused login leaves no token rows behind.
    server.route(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
        [&auth](Request &request) {
            const JsonBody body = request.json();
            const QString email = body.string(QStringLiteral("email"));
            const QString password = body.string(QStringLiteral("password"));
            // A missing code and one made of blanks both become empty here, so both are answered
            // with mfa_required and not with mfa_invalid.
            const QString code = body.optString(QStringLiteral("mfaCode")).value_or(QString()).trimmed();
            const auto user = auth.checkPassword(email, password);
            if (!user)
                throw HttpError(401, QStringLiteral("invalid_credentials"),
                                QStringLiteral("Wrong e-mail or password"));
            // Asked only after the password matched, so a wrong password gives invalid_credentials
            // for users with and without a second factor.
            if (auth.needsMfa(*user)) {
                if (code.isEmpty())
                    throw HttpError(401, QStringLiteral("mfa_required"),
                                    QStringLiteral("A second-factor code is required"));
                if (code != QLatin1String(AuthService::kMfaCode))
                    throw HttpError(401, QStringLiteral("mfa_invalid"),
                                    QStringLiteral("Wrong second-factor code"));
            }
            refuseWhenPolicyDenies(auth);
            return Response::data(
                QJsonObject{{QStringLiteral("access_token"), auth.issueAccessToken(user->id)},
                            {QStringLiteral("refresh_token"), auth.issueRefreshToken(user->id)},
                            {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                            {QStringLiteral("expires_in"), auth.accessTtlSeconds()}});
        },
        Access::Public);

    // The body is read at once, so a malformed one fails before the delay. The token is captured
    // by value because the callback runs later, when the request may be gone. The lookup happens
    // after the delay, so a token revoked in the meantime is refused.
    server.routeAsync(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/refresh"),
        [&auth](Request &request, Responder responder) {
            const QString token = request.json().string(QStringLiteral("refresh_token"));
            responder.sendAfter(auth.renewalDelayMs(), [&auth, token] {
                const auto userId = auth.userOfRefreshToken(token);
                if (!userId)
                    unauthorized(QStringLiteral("Unknown or revoked refresh token"));
                refuseWhenPolicyDenies(auth);
                return Response::data(
                    QJsonObject{{QStringLiteral("access_token"), auth.issueAccessToken(*userId)},
                                {QStringLiteral("refresh_token"), auth.issueRefreshToken(*userId)}});
            });
        },
        Access::Public);

    // Follows the same delayed path as refresh but returns no new long-lived token: the app token
    // itself is presented again for the next exchange.
    server.routeAsync(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/app-token/exchange"),
        [&auth](Request &request, Responder responder) {
            const QString token = request.json().string(QStringLiteral("app_token"));
            responder.sendAfter(auth.renewalDelayMs(), [&auth, token] {
                const auto userId = auth.userOfAppToken(token);
                if (!userId)
                    unauthorized(QStringLiteral("Unknown or revoked app token"));
                refuseWhenPolicyDenies(auth);
                return Response::data(
                    QJsonObject{{QStringLiteral("access_token"), auth.issueAccessToken(*userId)},
                                {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                {QStringLiteral("expires_in"), auth.accessTtlSeconds()}});
            });
        },
        Access::Public);

    // Always 204: the client ignores failures here, and a logout must never keep a token alive.
    server.route(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/logout"),
        [&auth](Request &request) {
            // Two separate try blocks, so that a failure with the access token does not skip the
            // refresh token. authenticate() must run first, as it sets the accessTokenId that the
            // next line revokes.
            try {
                auth.authenticate(request);
                auth.revokeAccessToken(request.accessTokenId);
            } catch (const HttpError &) {
                // Signing out with an access token already expired or revoked still ends the session.
            }
            try {
                // A body without the member skips the revocation. For an unknown token the UPDATE
                // matches no row and raises no error.
                if (const auto token = request.json().optString(QStringLiteral("refresh_token")))
                    auth.revokeRefreshToken(*token);
            } catch (const HttpError &) {
                // A refresh token unreadable or unknown to the server: signing out still succeeds.
            }
            return Response::noContent();
        },
        Access::Public);

    // The table keeps only a hash of the token, so the client has to store the text from this
    // response; no route here returns it again. expiresAt is null because app tokens have no
    // expiry column and end by revocation.
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/users/me/app-tokens"),
                 [&auth](Request &request) {
                     const QString deviceName = request.json().nonBlankString(QStringLiteral("deviceName"));
                     const AuthService::AppToken token = auth.issueAppToken(request.userId, deviceName);
                     return Response::created(
                         QJsonObject{{QStringLiteral("id"), token.id},
                                     {QStringLiteral("deviceName"), token.deviceName},
                                     {QStringLiteral("token"), token.token},
                                     {QStringLiteral("scopes"), QStringLiteral("mail")},
                                     {QStringLiteral("createdAt"), instantText(token.createdAt)},
                                     {QStringLiteral("expiresAt"), QJsonValue::Null}});
                 });

    server.route(QStringLiteral("DELETE"), QStringLiteral("/api/v1/users/me/app-tokens/{id}"),
                 [&auth](Request &request) {
                     // False for an unknown id, for a token of another user and for one already
                     // revoked, so repeating a DELETE gives 404.
                     if (!auth.revokeAppToken(request.userId, request.param(QStringLiteral("id"))))
                         throw HttpError::notFound(QStringLiteral("No such app token"));
                     return Response::noContent();
                 });
}

} // namespace localsuite
