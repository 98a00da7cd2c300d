/*
 * Asks the coordinator for a new access token and turns the outcome into what the application must
 * hear. A token passes straight through, an absent one clears the storage before the expiry event,
 * and a failure is rethrown with the stored tokens left alone here.
 */
#include "core/auth/session_renewal.h"

#include "auth_session/app_token_policy_denied_exception.h"
#include "core/auth/auth_events.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "kit/http/http_client.h"

SessionRenewal::SessionRenewal(std::shared_ptr<RefreshCoordinator> coordinator,
                               std::shared_ptr<SecureTokenStorage> storage,
                               std::shared_ptr<AuthEvents> events)
    : coordinator_(std::move(coordinator)), storage_(std::move(storage)), events_(std::move(events))
{}

QCoro::Task<std::optional<QString>> SessionRenewal::renew()
{
    std::optional<QString> token;
    try {
        token = co_await coordinator_->refresh();
    } catch (const AppTokenPolicyDeniedException &denial) {
        events_->renewalPolicyDenied(denial.error());
        throw;
    } catch (const kit::HttpError &failure) {
        // A policy refusal can also arrive as the inner failure of an HttpError; it is reported
        // before the original error goes on.
        if (const auto denial = policyDenialIn(failure.inner()))
            events_->renewalPolicyDenied(denial->error());
        throw;
    }
    if (!token) {
        // Every caller that shared the refused attempt comes here; clearing and telling again
        // change nothing.
        co_await storage_->clear();
        events_->sessionExpired();
    }
    co_return token;
}
