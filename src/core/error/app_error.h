// The program's one error type, the conversion of any failure into it, and the texts and
// log line made from it.
#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class HttpError;
}

// Declaration order matters: the index is part of the type.
enum class AppErrorKind {
    network,
    timeout,
    unauthorized,
    forbidden,
    notFound,
    conflict,
    rateLimited,
    gone,
    payloadTooLarge,
    policyBlocked,
    server,
    business,
    unknown,
};

QString appErrorKindName(AppErrorKind kind);

class AppError : public std::exception {
public:
    explicit AppError(AppErrorKind kind, std::optional<QString> code = std::nullopt,
                      std::optional<int> statusCode = std::nullopt,
                      std::optional<QString> traceId = std::nullopt,
                      std::optional<int> retryAfterSeconds = std::nullopt,
                      std::exception_ptr cause = nullptr);

    AppErrorKind kind() const { return kind_; }
    const std::optional<QString> &code() const { return code_; }
    std::optional<int> statusCode() const { return statusCode_; }
    const std::optional<QString> &traceId() const { return traceId_; }
    std::optional<int> retryAfterSeconds() const { return retryAfterSeconds_; }
    std::exception_ptr cause() const { return cause_; }

    // The cause as a transport error, or null. A copy taken when the error was made: it stays
    // valid however long the caller keeps it.
    std::shared_ptr<const kit::HttpError> httpCause() const { return httpCause_; }

    // Any thrown object. An AppError comes back unchanged.
    static AppError from(std::exception_ptr error);
    static AppError from(const kit::HttpError &error);
    static AppError from(const AppError &error) { return error; }
    // The exception being handled (call inside a catch block).
    static AppError fromCurrent() { return from(std::current_exception()); }

    // Kind `server`, code "MALFORMED_RESPONSE", nothing else: an answer of the wrong shape.
    static AppError malformedResponse();
    bool isMalformedResponse() const;

    // One line for logs; never holds a token.
    QString logSummary() const;

    const char *what() const noexcept override;

private:
    AppErrorKind kind_;
    std::optional<QString> code_;
    std::optional<int> statusCode_;
    std::optional<QString> traceId_;
    std::optional<int> retryAfterSeconds_;
    std::exception_ptr cause_;
    std::shared_ptr<const kit::HttpError> httpCause_;
    mutable std::string what_;
};

// The user text for an error: a fixed French text chosen by code, else by kind, else the
// fallback (or a generic text without one).
QString mailErrorMessage(const AppError &error, const std::optional<QString> &fallback = std::nullopt);

// "access_policy_denied", "mfa_enrollment_required" or absent, read from an answer body of
// any shape (its "data" object when it has one).
std::optional<QString> accessPolicyDenialCodeOf(const QJsonValue &body);
