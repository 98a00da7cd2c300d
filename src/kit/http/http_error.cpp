/*
 * Turns a failed call into an exception that carries the request, the answer if there was one, and
 * a ready-made log line. The constructor builds that line once, using the type name and the stored
 * members, and the accessors then only read what it left.
 */
#include "kit/http/http_error.h"

namespace kit {

QString httpErrorTypeName(HttpErrorType type)
{
    switch (type) {
    case HttpErrorType::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpErrorType::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpErrorType::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpErrorType::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpErrorType::badResponse:
        return QStringLiteral("badResponse");
    case HttpErrorType::cancelled:
        return QStringLiteral("cancelled");
    case HttpErrorType::connectionError:
        return QStringLiteral("connectionError");
    case HttpErrorType::other:
        return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new one is not handled.
    return QStringLiteral("unknown");
}

HttpError::HttpError(HttpErrorType type, HttpRequest request, std::optional<HttpResponse> response,
                     QString message, std::exception_ptr inner)
    : type_(type), request_(std::move(request)), response_(std::move(response)), message_(std::move(message)),
      inner_(std::move(inner))
{
    // Only the method, the path without its query and the status: never headers or bodies.
    QString text = QStringLiteral("HttpError [") + httpErrorTypeName(type_) + QStringLiteral("] ")
                   + QString::fromLatin1(request_.method) + QLatin1Char(' ')
                   + (request_.url.isEmpty()
                          ? request_.path.section(QLatin1Char('?'), 0, 0)
                          : request_.url
                                .adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                                .toString());
    if (response_)
        text += QStringLiteral(" -> ") + QString::number(response_->statusCode);
    if (!message_.isEmpty())
        text += QStringLiteral(": ") + message_;
    // Kept as a member because what() hands out a pointer into it.
    what_ = text.toStdString();
}

std::optional<int> HttpError::statusCode() const
{
    // Status 0, the default of HttpResponse, counts as no status.
    if (response_ && response_->statusCode > 0)
        return response_->statusCode;
    return std::nullopt;
}

} // namespace kit
