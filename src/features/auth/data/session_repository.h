// Restores, opens and closes the user's session against the REST API, and keeps one app
// token per device (revoking the ones it replaces).
#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kit {
class HttpClient;
}
class AppTokenClient;
class RefreshCoordinator;
class SecureTokenStorage;
class WorkspaceChangeGuard;

Q_DECLARE_LOGGING_CATEGORY(lcSession)

class SessionRepository {
public:
    static constexpr const char *kLoginPath = "/api/v1/auth/login";
    static constexpr const char *kLogoutPath = "/api/v1/auth/logout";

    struct Dependencies {
        std::shared_ptr<kit::HttpClient> authClient; // no bearer, no renewal
        std::shared_ptr<SecureTokenStorage> storage;
        std::shared_ptr<AppTokenClient> serviceClient; // app-token creation and revocation
        QString deviceName;
        std::function<void()> onSessionExpired;
        // Also runs the start-up exchange, so that it and any renewal share one flight.
        std::shared_ptr<RefreshCoordinator> refreshCoordinator;
        std::shared_ptr<WorkspaceChangeGuard> workspaceGuard;
    };

    explicit SessionRepository(Dependencies deps);

    // True when the user may stay signed in. Fails with AppTokenPolicyDeniedException when
    // the organisation's policy refuses the device (the tokens are kept). Call it before
    // anything else uses the service: requests made while it runs wait for its outcome.
    QCoro::Task<bool> restoreSession();
    // Renews the session now (after a policy refusal met on any renewal path): true when the
    // user may stay signed in, false when the server ended the session; fails with
    // AppTokenPolicyDeniedException while the policy still refuses.
    QCoro::Task<bool> renewSession();
    // True when a non-empty access token is stored.
    QCoro::Task<bool> hasSession();
    // Fails with the login call's transport error (kit::HttpError, carrying the server's
    // code) or with SessionStateError when the answer holds no access token. The app token
    // is provisioned afterwards on a best-effort basis and never fails the sign-in.
    QCoro::Task<> login(QString email, QString password, std::optional<QString> mfaCode = std::nullopt);
    // Signs out on the server as far as it can, then always clears the stored secrets;
    // only a failure of that clear reaches the caller.
    QCoro::Task<> logout();

private:
    QCoro::Task<> provisionAppToken();
    QCoro::Task<bool> revokeOrQueue(QString id);
    QCoro::Task<> logoutOnServer();
    QCoro::Task<std::optional<QString>> bearerForLogout();

    Dependencies deps_;
};
