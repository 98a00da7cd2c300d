// What every channel that carries the access token does when the server no longer takes it
// (a REST call answered 401, the realtime connection refused): one renewal shared by the whole
// process, and, when the server refuses it, the end of the session everywhere at once.
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class AuthEvents;
class RefreshCoordinator;
class SecureTokenStorage;

class SessionRenewal {
public:
    SessionRenewal(std::shared_ptr<RefreshCoordinator> coordinator,
                   std::shared_ptr<SecureTokenStorage> storage, std::shared_ptr<AuthEvents> events);

    // The renewed access token. Absent when the server ended the session: the token storage is
    // then cleared and AuthEvents has told every listener. Fails, every token kept, when the
    // renewal could not be decided (network, 429, exchange unavailable, unreadable tokens); an
    // access-policy refusal fails too, after AuthEvents has reported it.
    QCoro::Task<std::optional<QString>> renew();

private:
    std::shared_ptr<RefreshCoordinator> coordinator_;
    std::shared_ptr<SecureTokenStorage> storage_;
    std::shared_ptr<AuthEvents> events_;
};
