// Watches the workspace named in every new access token and purges the local message cache
// when the user lands in another workspace (the cache does not record where rows came from).
#pragma once

#include <QLoggingCategory>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class SecureTokenStorage;

Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)

class WorkspaceChangeGuard {
public:
    // Empties the message cache; the outbox and the offline-change queue are left alone.
    using PurgeHook = std::function<QCoro::Task<>()>;

    WorkspaceChangeGuard(std::shared_ptr<SecureTokenStorage> storage, PurgeHook purge);

    // True when the token's workspace differs from the last one seen (the cache was purged).
    QCoro::Task<bool> observe(QString accessToken);

private:
    std::shared_ptr<SecureTokenStorage> storage_;
    PurgeHook purge_;
};
