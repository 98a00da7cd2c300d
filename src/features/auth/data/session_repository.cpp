/*
 * Opens, restores and ends the session by combining stored tokens, the renewal coordinator and the
 * server calls. Sign-in stores the tokens of the answer, then creates a long-lived app token for
 * the device and revokes the ones it replaces; revocations that fail are queued in storage and
 * taken up at the next sign-in. Restoring and renewing clear the storage only when the session is
 * found to have ended, not when the server is unavailable or the access policy refuses. Sign-out
 * tries the server first and clears the storage whatever came of it.
 */
#include "features/auth/data/session_repository.h"

#include "auth_session/app_token_client.h"
#include "auth_session/app_token_exchange_unavailable_exception.h"
#include "auth_session/app_token_policy_denied_exception.h"
#include "auth_session/app_token_rejected_exception.h"
#include "core/auth/error_type_name.h"
#include "core/auth/jwt_claims.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/workspace_change_guard.h"
#include "features/auth/data/session_state_error.h"
#include "kit/http/http_client.h"

#include <QJsonObject>
#include <QStringList>

Q_LOGGING_CATEGORY(lcSession, "RezadAzedSession")

namespace {

// A missing member and one of another type, such as null or a number, both give nothing. An empty
// string counts as present, so callers check for it.
std::optional<QString> textMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QString statusText(std::optional<int> status)
{
    return status ? QString::number(*status) : QStringLiteral("null");
}

} // namespace

SessionRepository::SessionRepository(Dependencies deps) : deps_(std::move(deps)) {}

// Tests presence alone; an expired token still counts as a session.
QCoro::Task<bool> SessionRepository::hasSession()
{
    auto storage = deps_.storage;
    const std::optional<QString> token = co_await storage->readAccessToken();
    co_return token && !token->isEmpty();
}

// Returns whether a session stands after the coordinator's attempt. Expiry is reported through the
// callback as well as by the false result.
QCoro::Task<bool> SessionRepository::restoreSession()
{
    auto storage = deps_.storage;
    auto expired = deps_.onSessionExpired;

    RefreshCoordinator::Restore outcome = RefreshCoordinator::Restore::noAppToken;
    try {
        outcome = co_await deps_.refreshCoordinator->restore();
    } catch (const AppTokenExchangeUnavailableException &unavailable) {
        qCInfo(lcSession).noquote()
            << QStringLiteral("Echange App Token indisponible (status=%1) : session conservee, nouvel essai "
                              "au prochain appel.")
                   .arg(statusText(unavailable.status()));
        // Being unable to reach a decision is not a refusal: false here would make the cubit show
        // the user as signed out.
        co_return true;
    } catch (const AppTokenPolicyDeniedException &denial) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Echange App Token refuse par la politique d acces (%1) : session conservee.")
                   .arg(denial.error());
        // Passed on with the storage untouched; the cubit turns it into its policyDenied status.
        throw;
    }

    switch (outcome) {
    case RefreshCoordinator::Restore::noAppToken:
        // With no app token to exchange, a stored access token decides.
        co_return co_await hasSession();
    case RefreshCoordinator::Restore::renewed:
        co_return true;
    case RefreshCoordinator::Restore::ended:
        break;
    }
    qCWarning(lcSession).noquote() << QStringLiteral("App Token rejete au demarrage : purge de la session.");
    // Cleared before the callback runs, so what it triggers no longer finds the old tokens.
    co_await storage->clear();
    if (expired)
        expired();
    co_return false;
}

// Like restoreSession, but asks for a renewal directly. A token means the session stands, none
// means it has ended, and an exception other than unavailability goes to the caller with the
// storage untouched.
QCoro::Task<bool> SessionRepository::renewSession()
{
    auto storage = deps_.storage;
    auto coordinator = deps_.refreshCoordinator;
    auto expired = deps_.onSessionExpired;

    std::optional<QString> token;
    try {
        token = co_await coordinator->refresh();
    } catch (const AppTokenExchangeUnavailableException &) {
        co_return true; // undecided: the session stays, as at start
    } catch (const kit::HttpError &failure) {
        // A refusal of the refresh call arrives inside the transport error.
        if (const auto denial = policyDenialIn(failure.inner()))
            throw *denial;
        // Other transport errors say nothing about the session, so nothing is cleared.
        throw;
    }
    if (token)
        co_return true;
    co_await storage->clear();
    if (expired)
        expired();
    co_return false;
}

// Signs in and stores the tokens. A failed request or an answer without an access token throws
// before anything is written.
QCoro::Task<> SessionRepository::login(QString email, QString password, std::optional<QString> mfaCode)
{
    auto authClient = deps_.authClient;
    auto storage = deps_.storage;
    auto guard = deps_.workspaceGuard;

    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    // An empty code is left out, as if none had been given.
    if (mfaCode && !mfaCode->isEmpty())
        body.insert(QStringLiteral("mfaCode"), *mfaCode);
    const QString path = QString::fromLatin1(kLoginPath);
    const kit::HttpResponse response = co_await authClient->request("POST", path, body);

    const QJsonObject answer = response.data.isObject() ? response.data.toObject() : QJsonObject();
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // The tokens may sit inside a "data" object or at the top level; both shapes are read the same
    // way. An answer that is not an object ends as an empty payload and so as a missing token.
    const QJsonObject payload = data.isObject() ? data.toObject() : answer;
    const std::optional<QString> accessToken = textMember(payload, QStringLiteral("access_token"));
    const std::optional<QString> refreshToken = textMember(payload, QStringLiteral("refresh_token"));
    // An empty token would "succeed" here and leave the user on the login page with no
    // session: count it as missing.
    if (!accessToken || accessToken->isEmpty())
        throw SessionStateError(QStringLiteral("Réponse auth sans access_token. Clés reçues : [%1]")
                                    .arg(payload.keys().join(QStringLiteral(", "))));

    co_await storage->writeAccessToken(*accessToken);
    if (refreshToken)
        co_await storage->writeRefreshToken(*refreshToken);
    if (guard)
        co_await guard->observe(*accessToken);
    // Comes after the session tokens are stored. Failures of its storage and server calls are
    // caught inside, so the sign-in stands without an app token.
    co_await provisionAppToken();
}

// The new token is created and stored before anything is revoked: should the creation fail,
// the device keeps its previous token, which is still valid, instead of a revoked one that
// the next start would exchange in vain and sign the user out.
QCoro::Task<> SessionRepository::provisionAppToken()
{
    auto storage = deps_.storage;
    auto serviceClient = deps_.serviceClient;
    const QString deviceName = deps_.deviceName;

    std::optional<QString> previousId;
    QStringList queued;
    QString createdId;
    bool created = false;
    try {
        // Read before the new id is written over it; afterwards the old token could no longer be
        // named for revocation.
        previousId = co_await storage->readAppTokenId();
        queued = co_await storage->readPendingAppTokenRevocations();
        const CreatedAppToken token = co_await serviceClient->create(deviceName);
        co_await storage->writeAppToken(token.token);
        co_await storage->writeAppTokenId(token.id);
        createdId = token.id;
        // Set after the last write, so a failure at any step leaves the old tokens unrevoked.
        created = true;
    } catch (...) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Creation App Token echouee (login conserve) : ") + currentErrorTypeName();
    }
    if (!created)
        co_return;

    try {
        // Merges the replaced token with the queued ones, without repeats: previous "a" and queue
        // "b", "a", "b" give "a", "b".
        QStringList owed;
        if (previousId && !previousId->isEmpty())
            owed << *previousId;
        for (const QString &id : queued)
            if (!owed.contains(id))
                owed << id;
        // The token just created must not be revoked, even if its id is in the queue.
        for (const QString &id : owed)
            if (id != createdId)
                co_await revokeOrQueue(id);
    } catch (...) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Revocation des anciens App Tokens interrompue (login conserve) : ")
                   + currentErrorTypeName();
    }
}

// Revokes one token and returns true when nothing is owed for it any more. The handlers only
// record the outcome, because C++ does not allow co_await inside a catch block.
QCoro::Task<bool> SessionRepository::revokeOrQueue(QString id)
{
    auto storage = deps_.storage;
    auto serviceClient = deps_.serviceClient;
    bool revoked = false;
    try {
        co_await serviceClient->revoke(id);
        revoked = true;
    } catch (const kit::HttpError &error) {
        const std::optional<int> status = error.statusCode();
        // The server no longer knows the token: nothing is owed any more.
        revoked = status == 404 || status == 410;
    } catch (...) {
        revoked = false;
    }
    if (revoked) {
        co_await storage->removePendingAppTokenRevocation(id);
        co_return true;
    }
    // Kept for the next sign-in, where provisionAppToken reads the queue again.
    co_await storage->enqueueAppTokenRevocation(id);
    co_return false;
}

// The server goes first because its calls need the stored tokens. Clearing stands outside the try
// block, so a failure there reaches the caller.
QCoro::Task<> SessionRepository::logout()
{
    auto storage = deps_.storage;
    try {
        co_await logoutOnServer();
    } catch (...) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Deconnexion serveur interrompue (%1) : purge locale quand meme.")
                   .arg(currentErrorTypeName());
    }
    co_await storage->clear();
}

// Finds a token for the sign-out calls: the stored one if it has not expired, otherwise a renewed
// one. A failed renewal and a refused one both give nothing and differ in the log alone.
QCoro::Task<std::optional<QString>> SessionRepository::bearerForLogout()
{
    auto storage = deps_.storage;
    auto coordinator = deps_.refreshCoordinator;
    const std::optional<QString> stored = co_await storage->readAccessToken();
    if (stored && !stored->isEmpty() && !isJwtExpired(*stored))
        co_return stored;

    std::optional<QString> renewed;
    bool failed = false;
    try {
        // Thrown to take the same path as a failed renewal.
        if (!coordinator)
            throw std::logic_error("no renewal coordinator");
        renewed = co_await coordinator->refresh();
    } catch (...) {
        failed = true;
        qCWarning(lcSession).noquote()
            << QStringLiteral("Renouvellement impossible avant deconnexion (%1) : logout serveur saute.")
                   .arg(currentErrorTypeName());
    }
    if (failed)
        co_return std::nullopt;
    if (!renewed || renewed->isEmpty()) {
        qCInfo(lcSession).noquote() << QStringLiteral(
            "Renouvellement refuse avant deconnexion : la session est deja morte cote serveur.");
        co_return std::nullopt;
    }
    co_return renewed;
}

// Revokes the app token, then ends the server session. Each step logs its own failure, so a failed
// revocation does not prevent the sign-out request.
QCoro::Task<> SessionRepository::logoutOnServer()
{
    auto storage = deps_.storage;
    auto serviceClient = deps_.serviceClient;
    auto authClient = deps_.authClient;

    const std::optional<QString> bearer = co_await bearerForLogout();
    if (!bearer) {
        qCWarning(lcSession).noquote() << QStringLiteral(
            "Deconnexion sans Bearer valide : purge locale seule, la session serveur expirera "
            "d elle-meme.");
        co_return;
    }

    const std::optional<QString> appTokenId = co_await storage->readAppTokenId();
    if (appTokenId && !appTokenId->isEmpty()) {
        try {
            co_await serviceClient->revoke(*appTokenId);
        } catch (...) {
            qCWarning(lcSession).noquote()
                << QStringLiteral("Revocation App Token echouee (purge locale quand meme) : ")
                       + currentErrorTypeName();
        }
    }

    const std::optional<QString> refreshToken = co_await storage->readRefreshToken();
    kit::OrderedJson body = kit::OrderedJson::object();
    // Without a refresh token the body is sent as an empty object.
    if (refreshToken)
        body.insert(QStringLiteral("refresh_token"), *refreshToken);
    kit::HttpRequest request;
    request.method = "POST";
    request.path = QString::fromLatin1(kLogoutPath);
    request.body = body.toJson();
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearer);
    try {
        co_await authClient->fetch(request);
    } catch (const kit::HttpError &error) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Logout serveur echoue (status=%1, %2) : purge locale quand meme.")
                   .arg(statusText(error.statusCode()), kit::httpErrorTypeName(error.type()));
    }
}
