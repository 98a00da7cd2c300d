// The transport error of the HTTP client: what was asked, what came back (if anything),
// which kind of failure it was and what caused it.
#pragma once

#include "kit/http/http_request.h"
#include "kit/http/http_response.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace kit {

enum class HttpErrorType {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // an answer whose status is not 2xx
    cancelled,
    connectionError,
    other,
};

QString httpErrorTypeName(HttpErrorType type);

class HttpError : public std::exception {
public:
    HttpError(HttpErrorType type, HttpRequest request, std::optional<HttpResponse> response = {},
              QString message = {}, std::exception_ptr inner = {});

    HttpErrorType type() const { return type_; }
    const HttpRequest &request() const { return request_; }
    const std::optional<HttpResponse> &response() const { return response_; }
    std::optional<int> statusCode() const;
    // The failure this one was made from, if any (for example an access-policy denial).
    std::exception_ptr inner() const { return inner_; }
    QString message() const { return message_; }

    const char *what() const noexcept override { return what_.c_str(); }

private:
    HttpErrorType type_;
    HttpRequest request_;
    std::optional<HttpResponse> response_;
    QString message_;
    std::exception_ptr inner_;
    std::string what_;
};

} // namespace kit
