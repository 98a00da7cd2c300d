#include "features/auth/data/session_repository.h"

#include "core/auth/secure_token_storage.h"

#include <stdexcept>

SessionRepository::SessionRepository(Dependencies deps) : deps_(std::move(deps)) {}

QCoro::Task<bool> SessionRepository::restoreSession()
{
    auto storage = deps_.storage;
    const auto token = co_await storage->readAccessToken();
    co_return token && !token->isEmpty();
}

QCoro::Task<> SessionRepository::login(QString, QString, std::optional<QString>)
{
    throw std::runtime_error("sign-in is not available in this build");
    co_return;
}

QCoro::Task<> SessionRepository::logout()
{
    auto storage = deps_.storage;
    co_await storage->clear();
}
