/*
 * Turns failures of different origin into one AppError, and derives from it a log line and a
 * French text for the user. AppError::from rethrows the exception to find its type; for a
 * transport error the kind comes from its type or status, and the helpers at the top read the
 * machine code, trace id and retry delay from the answer, giving absent rather than failing on an
 * unexpected shape. The converted exception is kept as the cause, with a separate copy when it is
 * a transport error. mailErrorMessage looks at the code before the kind, so an exact cause wins
 * over a general one.
 */
#include "core/error/app_error.h"

#include "auth_session/app_token_policy_denied_exception.h"
#include "kit/http/http_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A value that is not a string and an empty string both count as absent, so callers go on to their
// next candidate.
std::optional<QString> nonEmptyText(const QJsonValue &v)
{
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    return std::nullopt;
}

// Tries four places in order and stops at the first usable one: code, error, meta.errorCode, then
// the code of the first entry in errors. For {"error":"invalid_grant","meta":{"errorCode":"X1"}}
// the result is invalid_grant; with "error":"Not found" it is X1.
std::optional<QString> machineCodeOf(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject o = body.toObject();
    if (auto code = nonEmptyText(o.value(QStringLiteral("code"))))
        return code;
    // An error field may hold a sentence instead of a code. The pattern accepts lower-case snake
    // names alone: access_policy_denied passes, "Access denied" does not.
    static const QRegularExpression snake(QStringLiteral("^[a-z][a-z0-9_]*$"));
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isString() && snake.match(error.toString()).hasMatch())
        return error.toString();
    const QJsonValue meta = o.value(QStringLiteral("meta"));
    if (meta.isObject())
        if (auto code = nonEmptyText(meta.toObject().value(QStringLiteral("errorCode"))))
            return code;
    const QJsonValue errors = o.value(QStringLiteral("errors"));
    if (errors.isArray() && !errors.toArray().isEmpty() && errors.toArray().first().isObject())
        if (auto code = nonEmptyText(errors.toArray().first().toObject().value(QStringLiteral("code"))))
            return code;
    return std::nullopt;
}

// Qt joins repeated header fields with ", "; the first of them is taken.
std::optional<QString> firstHeaderValue(const kit::HttpHeaders &headers, const QString &name)
{
    const auto value = headers.value(name);
    if (!value)
        return std::nullopt;
    // "a1, b2" gives a1. A value that starts with a comma leaves an empty first part, which counts
    // as absent.
    const QString first = value->section(QLatin1Char(','), 0, 0).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    return first;
}

// Headers are tried before the body, and the body's top level before its meta object; the first
// non-empty value wins. The key order differs between the two levels: the top level is asked for
// traceId first, meta for correlationId.
std::optional<QString> traceIdOf(const kit::HttpResponse &response)
{
    for (const char *name : {"x-request-id", "x-correlation-id", "x-trace-id"})
        if (auto v = firstHeaderValue(response.headers, QLatin1String(name)))
            return v;
    if (!response.data.isObject())
        return std::nullopt;
    const QJsonObject o = response.data.toObject();
    for (const char *key : {"traceId", "requestId", "correlationId"})
        if (auto v = nonEmptyText(o.value(QLatin1String(key))))
            return v;
    const QJsonValue meta = o.value(QStringLiteral("meta"));
    if (meta.isObject())
        for (const char *key : {"correlationId", "traceId", "requestId"})
            if (auto v = nonEmptyText(meta.toObject().value(QLatin1String(key))))
                return v;
    return std::nullopt;
}

// Whole seconds only: an HTTP date, a fraction, a sign or a repeated field give absent.
std::optional<int> retryAfterOf(const kit::HttpResponse &response)
{
    const auto value = response.headers.value(QStringLiteral("retry-after"));
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    // Nine digits at most keep the number within a 32-bit int, as 999999999 still fits, so toInt
    // cannot overflow. "120" gives 120, while "1.5" and "120, 60" do not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

AppErrorKind kindOfStatus(std::optional<int> status)
{
    // An error that carries no status is counted as a network failure.
    if (!status)
        return AppErrorKind::network;
    switch (*status) {
    case 401:
        return AppErrorKind::unauthorized;
    case 403:
        return AppErrorKind::forbidden;
    case 404:
        return AppErrorKind::notFound;
    case 409:
        return AppErrorKind::conflict;
    case 410:
        return AppErrorKind::gone;
    case 413:
        return AppErrorKind::payloadTooLarge;
    case 429:
        return AppErrorKind::rateLimited;
    case 451:
        return AppErrorKind::policyBlocked;
    default:
        // Statuses without a case of their own split at 500: 503 becomes server, 422 becomes
        // business, and so does anything else below 500, a 302 included.
        return *status >= 500 ? AppErrorKind::server : AppErrorKind::business;
    }
}

// The status decides for badResponse and other; the remaining types are settled by the type
// itself, whatever status the error carries.
AppErrorKind kindOfTransport(const kit::HttpError &error)
{
    switch (error.type()) {
    case kit::HttpErrorType::badResponse:
    case kit::HttpErrorType::other:
        return kindOfStatus(error.statusCode());
    case kit::HttpErrorType::badCertificate:
    case kit::HttpErrorType::connectionError:
        return AppErrorKind::network;
    case kit::HttpErrorType::cancelled:
        // mailErrorMessage has no text of its own for unknown, so a cancelled request without a
        // listed code shows the caller's fallback.
        return AppErrorKind::unknown;
    case kit::HttpErrorType::connectionTimeout:
    case kit::HttpErrorType::sendTimeout:
    case kit::HttpErrorType::receiveTimeout:
        return AppErrorKind::timeout;
    }
    // Reached when the value matches no enumerator. The switch has no default, which lets
    // compilers warn when a new type is left out.
    return AppErrorKind::unknown;
}

// Standard C++ inspects an exception_ptr by rethrowing it, hence the throw and catch. The copy
// made in the handler belongs to the shared_ptr, so it outlives the caught object. Null is turned
// away first, because rethrowing a null pointer is undefined behaviour.
std::shared_ptr<const kit::HttpError> httpErrorIn(std::exception_ptr cause)
{
    if (!cause)
        return nullptr;
    try {
        std::rethrow_exception(cause);
    } catch (const kit::HttpError &e) {
        return std::make_shared<const kit::HttpError>(e);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// These names go into the log line; a new kind needs its case here, or it is logged as unknown.
QString appErrorKindName(AppErrorKind kind)
{
    switch (kind) {
    case AppErrorKind::network:
        return QStringLiteral("network");
    case AppErrorKind::timeout:
        return QStringLiteral("timeout");
    case AppErrorKind::unauthorized:
        return QStringLiteral("unauthorized");
    case AppErrorKind::forbidden:
        return QStringLiteral("forbidden");
    case AppErrorKind::notFound:
        return QStringLiteral("notFound");
    case AppErrorKind::conflict:
        return QStringLiteral("conflict");
    case AppErrorKind::rateLimited:
        return QStringLiteral("rateLimited");
    case AppErrorKind::gone:
        return QStringLiteral("gone");
    case AppErrorKind::payloadTooLarge:
        return QStringLiteral("payloadTooLarge");
    case AppErrorKind::policyBlocked:
        return QStringLiteral("policyBlocked");
    case AppErrorKind::server:
        return QStringLiteral("server");
    case AppErrorKind::business:
        return QStringLiteral("business");
    case AppErrorKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// cause_ is declared before httpCause_ and is therefore initialised first. httpErrorIn has to read
// the member, since the parameter has been moved from by then; swapping the two declarations would
// make it read a member not yet constructed.
AppError::AppError(AppErrorKind kind, std::optional<QString> code, std::optional<int> statusCode,
                   std::optional<QString> traceId, std::optional<int> retryAfterSeconds,
                   std::exception_ptr cause)
    : kind_(kind), code_(std::move(code)), statusCode_(statusCode), traceId_(std::move(traceId)),
      retryAfterSeconds_(retryAfterSeconds), cause_(std::move(cause)), httpCause_(httpErrorIn(cause_))
{}

AppError AppError::from(std::exception_ptr error)
{
    if (!error)
        return AppError(AppErrorKind::unknown);
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e;
    } catch (const AppTokenPolicyDeniedException &denial) {
        // This denial comes without an HTTP error around it, so 403 is filled in: callers that
        // look at statusCode() see the same as for a refused request.
        return AppError(AppErrorKind::forbidden, denial.error(), 403, std::nullopt, std::nullopt, error);
    } catch (const kit::HttpError &e) {
        return from(e);
    } catch (...) {
        return AppError(AppErrorKind::unknown, std::nullopt, std::nullopt, std::nullopt, std::nullopt, error);
    }
}

AppError AppError::from(const kit::HttpError &error)
{
    // make_exception_ptr copies the error, so the cause does not depend on how long the caller's
    // reference lives.
    const std::exception_ptr cause = std::make_exception_ptr(error);
    const auto &response = error.response();
    const std::optional<QString> traceId = response ? traceIdOf(*response) : std::nullopt;
    // The denial is copied out while it is caught: the runtime may hand the catch a copy that
    // ends with it.
    if (auto denial = policyDenialIn(error.inner())) {
        // A denial inside the transport error takes precedence over its type and status. A
        // connectionError holding one would otherwise become network; here it becomes forbidden,
        // with 403 when there is no status and the real status when there is one. No retry delay
        // is passed on.
        return AppError(AppErrorKind::forbidden, denial->error(), error.statusCode().value_or(403), traceId,
                        std::nullopt, cause);
    }
    return AppError(kindOfTransport(error), response ? machineCodeOf(response->data) : std::nullopt,
                    error.statusCode(), traceId, response ? retryAfterOf(*response) : std::nullopt, cause);
}

AppError AppError::malformedResponse()
{
    return AppError(AppErrorKind::server, QStringLiteral("MALFORMED_RESPONSE"));
}

// Recognises the error by kind and code together, so the literal must stay equal to the one in
// malformedResponse(). An absent code compares unequal.
bool AppError::isMalformedResponse() const
{
    return kind_ == AppErrorKind::server && code_ == QStringLiteral("MALFORMED_RESPONSE");
}

// Absent parts are left out: a bare error gives AppError(kind=network), a rate limit may give
// AppError(kind=rateLimited, status=429, retryAfter=30s). Method, path and message are added when
// the cause is a transport error.
QString AppError::logSummary() const
{
    QString out = QStringLiteral("AppError(kind=") + appErrorKindName(kind_);
    if (statusCode_)
        out += QStringLiteral(", status=") + QString::number(*statusCode_);
    if (code_)
        out += QStringLiteral(", code=") + *code_;
    if (traceId_)
        out += QStringLiteral(", traceId=") + *traceId_;
    if (retryAfterSeconds_)
        out += QStringLiteral(", retryAfter=") + QString::number(*retryAfterSeconds_) + QLatin1Char('s');
    if (const auto http = httpCause()) {
        out += QStringLiteral(", method=") + QString::fromLatin1(http->request().method);
        // The query is left out: it can hold what the user searched for.
        out += QStringLiteral(", path=") + http->request().path.section(QLatin1Char('?'), 0, 0);
        if (!http->message().isEmpty())
            out += QStringLiteral(", http=\"") + http->message() + QLatin1Char('"');
    }
    out += QLatin1Char(')');
    return out;
}

// The returned pointer must outlive the call, so the text is stored in the mutable what_. Each
// call writes it again: a pointer from an earlier call must not be used after the next one, nor
// after the error is gone.
const char *AppError::what() const noexcept
{
    what_ = logSummary().toStdString();
    return what_.c_str();
}

// For example, a forbidden error with code mfa_enrollment_required asks the user to enrol a second
// factor, where the kind alone would report a refused mail account.
QString mailErrorMessage(const AppError &error, const std::optional<QString> &fallback)
{
    // Codes are matched exactly, case included, so an entry must be spelt as the server sends it.
    // The texts are UTF-8 bytes, hence fromUtf8 below; read as Latin-1 their accents would be
    // garbled.
    static const std::pair<const char *, const char *> byCode[] = {
        {"access_policy_denied",
         "Accès refusé par la politique de votre organisation : ce réseau n'est pas autorisé. "
         "Reconnectez-vous depuis un réseau autorisé."},
        {"mfa_enrollment_required",
         "Votre organisation exige la double authentification : enrôlez un facteur MFA depuis votre "
         "espace DozozAdove, puis réessayez."},
        {"ACCOUNT_NO_SUBMISSION_SERVER", "Ce compte n'a pas de serveur d'envoi configuré. Renseignez-le dans "
                                         "ses paramètres, puis réessayez."},
        {"ACCOUNT_MISSING_CREDENTIALS",
         "Aucun identifiant d'envoi pour ce compte. Déposez son mot de passe avant d'envoyer."},
        {"OAUTH_PROVIDER_UNAVAILABLE",
         "La connexion par ce fournisseur n'est pas disponible sur ce serveur : aucune application n'y est "
         "déclarée."},
        {"DOMAIN_NOT_VERIFIED",
         "Ce domaine n'est pas encore vérifié. Terminez la preuve DNS avant de l'utiliser."},
    };
    if (error.code()) {
        for (const auto &[code, text] : byCode)
            if (*error.code() == QLatin1String(code))
                return QString::fromUtf8(text);
    }
    switch (error.kind()) {
    case AppErrorKind::network:
        return QStringLiteral("Connexion impossible. Vérifiez votre réseau.");
    case AppErrorKind::timeout:
        return QStringLiteral("Le serveur met trop de temps à répondre.");
    case AppErrorKind::unauthorized:
        return QStringLiteral("Session expiree. Reconnectez-vous.");
    case AppErrorKind::forbidden:
        return QStringLiteral("Acces refuse a ce compte mail.");
    case AppErrorKind::notFound:
        return QStringLiteral("Element introuvable.");
    case AppErrorKind::conflict:
        return QStringLiteral("Cette action entre en conflit avec l etat actuel.");
    case AppErrorKind::rateLimited:
        return QStringLiteral("Trop de requetes. Reessayez dans un instant.");
    case AppErrorKind::payloadTooLarge:
        return QStringLiteral("Contenu trop volumineux.");
    case AppErrorKind::policyBlocked:
        return QStringLiteral("Action bloquee par une regle de securite.");
    case AppErrorKind::server:
        return QStringLiteral("Erreur serveur. Reessayez plus tard.");
    // These three kinds have no fixed text and leave the switch for the fallback.
    case AppErrorKind::gone:
    case AppErrorKind::business:
    case AppErrorKind::unknown:
        break;
    }
    return fallback.value_or(QStringLiteral("L operation n a pas pu aboutir."));
}

std::optional<QString> accessPolicyDenialCodeOf(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    QJsonObject scope = body.toObject();
    const QJsonValue data = scope.value(QStringLiteral("data"));
    // A data object replaces the whole body as the place to look:
    // {"error":"access_policy_denied","data":{"code":"mfa_enrollment_required"}} gives
    // mfa_enrollment_required, since the outer error is no longer read.
    if (data.isObject())
        scope = data.toObject();
    // Another value in error does not end the search; code is still looked at. Comparing whole
    // JSON values also passes over numbers and objects.
    for (const char *key : {"error", "code"}) {
        const QJsonValue v = scope.value(QLatin1String(key));
        if (v == QJsonValue(QStringLiteral("access_policy_denied"))
            || v == QJsonValue(QStringLiteral("mfa_enrollment_required")))
            return v.toString();
    }
    return std::nullopt;
}
