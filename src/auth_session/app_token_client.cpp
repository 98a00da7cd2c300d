/*
 * Sends the app-token requests through the shared HTTP client and turns the JSON answers into
 * small value types. exchange() translates an HTTP failure into one of its own exceptions, while
 * create() and revoke() let it through. Both calls that read an answer go through payloadOf(), so
 * the fields may stand at the top level or under "data".
 */
#include "auth_session/app_token_client.h"

#include "auth_session/app_token_exchange_unavailable_exception.h"
#include "auth_session/app_token_policy_denied_exception.h"
#include "auth_session/app_token_rejected_exception.h"
#include "kit/http/url_path.h"

#include <QJsonObject>

namespace {

// The answer's "data" object when it has one, else the answer itself.
QJsonObject payloadOf(const QJsonValue &body)
{
    // A body that is not an object becomes an empty one here, so callers find their fields
    // undefined and refuse the answer themselves. With "data" set to null or text, the outer
    // object is used.
    const QJsonObject top = body.toObject();
    const QJsonValue data = top.value(QStringLiteral("data"));
    return data.isObject() ? data.toObject() : top;
}

} // namespace

AppTokenClient::AppTokenClient(std::shared_ptr<kit::HttpClient> http) : http_(std::move(http)) {}

QCoro::Task<WorkspaceAccessToken> AppTokenClient::exchange(QString appToken)
{
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("app_token"), appToken);
    std::optional<kit::HttpResponse> response;
    std::optional<kit::HttpError> failure;
    try {
        response = co_await http_->request("POST", QString::fromLatin1(kExchangePath), body);
    } catch (const kit::HttpError &e) {
        failure = e;
    }

    if (failure) {
        const std::optional<int> status = failure->statusCode();
        // A failure without a status equals neither 401 nor 403, so it falls through to the last
        // throw with an empty status.
        if (status == 401)
            throw AppTokenRejectedException();
        // A 403 is a policy refusal only when its body names one of the two codes below. A 403
        // with the error "forbidden", say, ends as unavailable with status 403.
        if (status == 403 && failure->response() && failure->response()->data.isObject()) {
            const QJsonObject answer = failure->response()->data.toObject();
            const QJsonValue error = answer.value(QStringLiteral("error"));
            if (error == QJsonValue(QStringLiteral("access_policy_denied"))
                || error == QJsonValue(QStringLiteral("mfa_enrollment_required"))) {
                const QJsonValue message = answer.value(QStringLiteral("message"));
                throw AppTokenPolicyDeniedException(error.toString(),
                                                    message.isString()
                                                        ? message.toString()
                                                        : QString::fromUtf8(
                                                            AppTokenPolicyDeniedException::kDefaultMessage));
            }
        }
        throw AppTokenExchangeUnavailableException(status);
    }

    if (response->body.isEmpty())
        throw AppTokenExchangeUnavailableException();
    const QJsonValue accessToken = payloadOf(response->data).value(QStringLiteral("access_token"));
    if (!accessToken.isString())
        throw AppTokenExchangeUnavailableException(response->statusCode);
    co_return WorkspaceAccessToken{accessToken.toString()};
}

QCoro::Task<CreatedAppToken> AppTokenClient::create(QString deviceName)
{
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("deviceName"), deviceName);
    const kit::HttpResponse response = co_await http_->request("POST", QString::fromLatin1(kTokensPath), body);
    if (response.body.isEmpty())
        throw AuthFlowException(QStringLiteral("Reponse de creation d'App Token vide"));
    const QJsonObject payload = payloadOf(response.data);
    for (const char *key : {"id", "deviceName", "token"}) {
        // A missing key reads as undefined, so this one test catches absent, null and non-text
        // fields. The first that fails is named in the message.
        if (!payload.value(QLatin1String(key)).isString())
            throw AuthFlowException(QStringLiteral("Reponse de creation d'App Token illisible : ")
                                    + QLatin1String(key));
    }
    // "createdAt" and "expiresAt" are not kept, and a date that cannot be read counts as
    // absent: whatever their shape, they never refuse the answer.
    const QJsonValue scopes = payload.value(QStringLiteral("scopes"));
    // Absent, null or text passes; a list such as ["mail"] is refused, although the value is not
    // kept either.
    if (!scopes.isUndefined() && !scopes.isNull() && !scopes.isString())
        throw AuthFlowException(QStringLiteral("Reponse de creation d'App Token illisible : scopes"));
    co_return CreatedAppToken{payload.value(QStringLiteral("id")).toString(),
                              payload.value(QStringLiteral("token")).toString()};
}

QCoro::Task<> AppTokenClient::revoke(QString id)
{
    // The id is encoded before the request is made, so an id of "a/b" goes out as "a%2Fb".
    co_await http_->request("DELETE",
                            QString::fromLatin1(kTokensPath) + QLatin1Char('/') + kit::encodePathSegment(id));
}
