/*
 * Compares the workspace in an access token with the stored one; a token that names none changes
 * nothing.
 */
#include "core/auth/workspace_change_guard.h"

#include "core/auth/jwt_claims.h"
#include "core/auth/secure_token_storage.h"

Q_LOGGING_CATEGORY(lcWorkspace, "RezadAzedWorkspace")

WorkspaceChangeGuard::WorkspaceChangeGuard(std::shared_ptr<SecureTokenStorage> storage, PurgeHook purge)
    : storage_(std::move(storage)), purge_(std::move(purge))
{}

QCoro::Task<bool> WorkspaceChangeGuard::observe(QString accessToken)
{
    const auto workspace = jwtWorkspaceId(accessToken);
    if (!workspace)
        co_return false;
    const auto last = co_await storage_->readWorkspaceId();
    if (!last) {
        co_await storage_->writeWorkspaceId(*workspace);
        co_return false;
    }
    if (*last == *workspace)
        co_return false;
    qCWarning(lcWorkspace).noquote()
        << QStringLiteral("Bascule d espace detectee (%1 -> %2) : purge du cache local qui ne "
                          "porte aucun axe d espace.")
               .arg(*last, *workspace);
    // The purge comes before the write: if it throws, the old id stays stored and the next token
    // for the new workspace triggers the purge again. Without a hook, only the id is updated.
    if (purge_)
        co_await purge_();
    co_await storage_->writeWorkspaceId(*workspace);
    co_return true;
}
