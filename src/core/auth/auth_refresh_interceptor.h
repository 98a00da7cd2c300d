// The renewal layer of the service clients: on a 401 from the API's own origin it renews
// the session once (through the process-wide coordinator) and replays the request once,
// marked "x-auth-retried", through a bare client, so a second 401 is final.
#pragma once

#include "core/auth/session_renewal.h"
#include "kit/http/http_interceptor.h"

#include <memory>

class AuthEvents;
class RefreshCoordinator;
class SecureTokenStorage;

namespace kit {
class HttpClient;
}

class AuthRefreshInterceptor : public kit::HttpInterceptor {
public:
    // `replayClient`: no base URL, no client header, no interceptors.
    AuthRefreshInterceptor(std::shared_ptr<RefreshCoordinator> coordinator,
                           std::shared_ptr<SecureTokenStorage> storage, std::shared_ptr<AuthEvents> events,
                           std::shared_ptr<kit::HttpClient> replayClient);

    QCoro::Task<kit::ErrorStep> onError(kit::HttpError error) override;

private:
    SessionRenewal renewal_;
    std::shared_ptr<kit::HttpClient> replayClient_;
};
