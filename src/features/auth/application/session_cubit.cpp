#include "features/auth/application/session_cubit.h"

#include "features/auth/data/session_repository.h"

#include <QPointer>

SessionCubit::SessionCubit(std::shared_ptr<SessionRepository> repository, Hook stopRealtime, Hook purgeLocal)
    : kit::Cubit<SessionStatus>(SessionStatus::unknown), repository_(std::move(repository)),
      stopRealtime_(std::move(stopRealtime)), purgeLocal_(std::move(purgeLocal))
{
}

bool SessionCubit::isPolicyDenial(std::exception_ptr) const { return false; }

QCoro::Task<> SessionCubit::checkSession()
{
    QPointer<SessionCubit> self(this);
    auto repository = repository_;
    std::exception_ptr failure;
    bool ok = false;
    try {
        ok = co_await repository->restoreSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!isPolicyDenial(failure))
            std::rethrow_exception(failure);
        lastPolicyDenial_ = failure;
        emitIfChanged(SessionStatus::policyDenied);
        co_return;
    }
    lastPolicyDenial_ = nullptr;
    emitIfChanged(ok ? SessionStatus::authenticated : SessionStatus::unauthenticated);
}

QCoro::Task<> SessionCubit::login(QString email, QString password, std::optional<QString> mfaCode)
{
    QPointer<SessionCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->login(email, password, mfaCode);
    } catch (...) {
        if (self)
            emitIfChanged(SessionStatus::unauthenticated);
        throw;
    }
    if (self)
        emitIfChanged(SessionStatus::authenticated);
}

QCoro::Task<> SessionCubit::logout()
{
    QPointer<SessionCubit> self(this);
    auto repository = repository_;
    auto stop = stopRealtime_;
    auto purge = purgeLocal_;
    try {
        if (stop)
            co_await stop();
    } catch (...) {
    }
    co_await repository->logout();
    try {
        if (purge)
            co_await purge();
    } catch (...) {
    }
    if (self)
        emitIfChanged(SessionStatus::unauthenticated);
}
