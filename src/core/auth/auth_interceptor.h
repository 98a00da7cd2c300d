// The bearer layer of the service clients: adds the access token only to requests for the
// API's own origin, and logs every failed request (never its query nor a token).
#pragma once

#include "kit/http/http_interceptor.h"

#include <QLoggingCategory>

#include <memory>

class SecureTokenStorage;

Q_DECLARE_LOGGING_CATEGORY(lcAuthHttp)

class AuthInterceptor : public kit::HttpInterceptor {
public:
    explicit AuthInterceptor(std::shared_ptr<SecureTokenStorage> storage);

    QCoro::Task<kit::RequestStep> onRequest(kit::HttpRequest request) override;
    QCoro::Task<kit::ErrorStep> onError(kit::HttpError error) override;

    // Whether the request goes to its client's base origin (scheme, host and port); false
    // when either URL has no origin.
    static bool targetsService(const kit::HttpRequest &request);
    // "scheme://host[:port]", or "<origine indeterminee>".
    static QString originText(const QUrl &url);

private:
    std::shared_ptr<SecureTokenStorage> storage_;
};
