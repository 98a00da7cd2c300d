// The access token the realtime connection connects with. The stored token while it holds;
// once it is known to be dead (its own expiry has passed, or the server has just refused it),
// the renewal every REST call uses, so that one expiry costs one renewal whichever channel
// meets it first, and a renewal the server refuses ends the session as it does for REST.
#pragma once

#include "core/realtime/mail_stomp_client.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class SecureTokenStorage;
class SessionRenewal;

class RealtimeTokenSource : public std::enable_shared_from_this<RealtimeTokenSource> {
public:
    RealtimeTokenSource(std::shared_ptr<SecureTokenStorage> storage, std::shared_ptr<SessionRenewal> renewal);

    // `refused` is the token the server has just turned down, if any. Absent when no session
    // is stored or the server ended it (AuthEvents has then told everyone). Fails, every token
    // kept, when a needed renewal could not be decided: the caller tries again later.
    QCoro::Task<std::optional<QString>> token(std::optional<QString> refused);

    // token() as the realtime client asks for it; the source lives as long as the provider.
    MailStompClient::TokenProvider provider();

private:
    std::shared_ptr<SecureTokenStorage> storage_;
    std::shared_ptr<SessionRenewal> renewal_;
};
