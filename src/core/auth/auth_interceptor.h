// The bearer layer of the service clients: adds the access token only to requests for the
// API's own origin, and logs every failed request (never its query nor a token).
#pragma once

#include "kit/http/http_interceptor.h"

#include <QLoggingCategory>

#include <memory>

class RefreshCoordinator;
class SecureTokenStorage;

Q_DECLARE_LOGGING_CATEGORY(lcAuthHttp)

class AuthInterceptor : public kit::HttpInterceptor {
public:
    // With a coordinator, a request for the service waits while the session's start-up check
    // runs, so it never leaves with a token that the check is about to replace.
    explicit AuthInterceptor(std::shared_ptr<SecureTokenStorage> storage,
                             std::shared_ptr<RefreshCoordinator> coordinator = nullptr);

    QCoro::Task<kit::RequestStep> onRequest(kit::HttpRequest request) override;
    QCoro::Task<kit::ErrorStep> onError(kit::HttpError error) override;

    // Whether the request goes to its client's base origin (scheme, host and port); false
    // when either URL has no origin.
    static bool targetsService(const kit::HttpRequest &request);
    // "scheme://host[:port]", or "<origine indeterminee>".
    static QString originText(const QUrl &url);

private:
    std::shared_ptr<SecureTokenStorage> storage_;
    std::shared_ptr<RefreshCoordinator> coordinator_;
};
