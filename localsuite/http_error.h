// Thrown by handlers and request helpers to refuse a request; the server answers with
// the error body it carries.
#pragma once

#include "response.h"

#include <exception>

namespace localsuite {

class HttpError : public std::exception {
public:
    // The complete answer is built here, at the throw, so a catch site only has to send
    // response().
    HttpError(int status, const QString &code, const QString &message, const QJsonObject &extra = {})
        : response_(Response::error(status, code, message, extra))
    {}

    static HttpError badRequest(const QString &code, const QString &message)
    {
        return HttpError(400, code, message);
    }
    static HttpError invalidBody(const QString &message)
    {
        return HttpError(400, QStringLiteral("invalid_body"), message);
    }
    static HttpError notFound(const QString &message = QStringLiteral("Not found"))
    {
        return HttpError(404, QStringLiteral("not_found"), message);
    }
    static HttpError forbidden(const QString &message = QStringLiteral("Forbidden"))
    {
        return HttpError(403, QStringLiteral("forbidden"), message);
    }
    // Like badRequest, this leaves the code to the caller, since one status covers several
    // distinct refusals; the other helpers fix theirs.
    static HttpError conflict(const QString &code, const QString &message)
    {
        return HttpError(409, code, message);
    }

    // The reference lives only as long as the exception: copy it if it must outlast the catch
    // block.
    const Response &response() const { return response_; }
    // Fixed text without status or message, so catch HttpError before std::exception or the
    // prepared answer is lost.
    const char *what() const noexcept override { return "localsuite::HttpError"; }

private:
    Response response_;
};

} // namespace localsuite
