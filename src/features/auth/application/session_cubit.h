// The application-wide session state: restored at start, changed by sign-in and sign-out.
#pragma once

#include "features/auth/application/session_status.h"
#include "kit/cubit.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SessionRepository;

class SessionCubit : public kit::Cubit<SessionStatus> {
public:
    using Hook = std::function<QCoro::Task<>()>;

    SessionCubit(std::shared_ptr<SessionRepository> repository, Hook stopRealtime, Hook purgeLocal = {});

    QCoro::Task<> checkSession();
    QCoro::Task<> login(QString email, QString password, std::optional<QString> mfaCode = std::nullopt);
    QCoro::Task<> logout();

    // The access-policy refusal of the last check, if any.
    std::exception_ptr lastPolicyDenial() const { return lastPolicyDenial_; }

protected:
    // Whether a failure of restoreSession() is an access-policy refusal.
    virtual bool isPolicyDenial(std::exception_ptr error) const;

private:
    std::shared_ptr<SessionRepository> repository_;
    Hook stopRealtime_;
    Hook purgeLocal_;
    std::exception_ptr lastPolicyDenial_;
};
