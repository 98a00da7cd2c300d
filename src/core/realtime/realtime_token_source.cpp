#include "core/realtime/realtime_token_source.h"

#include "core/auth/jwt_claims.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/session_renewal.h"

RealtimeTokenSource::RealtimeTokenSource(std::shared_ptr<SecureTokenStorage> storage,
                                         std::shared_ptr<SessionRenewal> renewal)
    : storage_(std::move(storage)), renewal_(std::move(renewal))
{}

QCoro::Task<std::optional<QString>> RealtimeTokenSource::token(std::optional<QString> refused)
{
    const std::optional<QString> stored = co_await storage_->readAccessToken();
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    // A refused token that is no longer the stored one was renewed meanwhile (by a REST call,
    // or by a reconnection that asked first): the stored one is the renewal's.
    const bool dead = (refused && *refused == *stored) || isJwtExpired(*stored);
    if (!dead)
        co_return stored;
    co_return co_await renewal_->renew();
}

MailStompClient::TokenProvider RealtimeTokenSource::provider()
{
    return
        [self = shared_from_this()](std::optional<QString> refused) -> QCoro::Task<std::optional<QString>> {
            std::shared_ptr<RealtimeTokenSource> keep = self;
            co_return co_await keep->token(std::move(refused));
        };
}
