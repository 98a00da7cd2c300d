// Restores, opens and closes the user's session against the REST API.
#pragma once

#include <QCoroTask>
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

class SessionRepository {
public:
    struct Dependencies {
        std::shared_ptr<kit::HttpClient> authClient;
        std::shared_ptr<SecureTokenStorage> storage;
        std::shared_ptr<AppTokenClient> exchangeClient;  // app-token exchange, on an auth client
        std::shared_ptr<AppTokenClient> serviceClient;   // app-token creation and revocation
        QString deviceName;
        std::function<void()> onSessionExpired;
        std::shared_ptr<RefreshCoordinator> refreshCoordinator;
        std::shared_ptr<WorkspaceChangeGuard> workspaceGuard;
    };

    explicit SessionRepository(Dependencies deps);
    virtual ~SessionRepository() = default;

    // True when a usable session is stored.
    virtual QCoro::Task<bool> restoreSession();
    virtual QCoro::Task<> login(QString email, QString password, std::optional<QString> mfaCode);
    virtual QCoro::Task<> logout();

protected:
    Dependencies deps_;
};
