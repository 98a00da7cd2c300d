// The application-wide session state: restored at start, changed by sign-in and sign-out.
// The root view owns it as a child, which is how the views below it find it.
#pragma once

#include "auth_session/app_token_policy_denied_exception.h"
#include "features/auth/application/session_status.h"
#include "kit/cubit.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class SessionRepository;

class SessionCubit : public kit::Cubit<SessionStatus> {
    Q_OBJECT
public:
    using Hook = std::function<QCoro::Task<>()>;

    // `stopRealtime` and `purgeLocal` are awaited on sign-out; either may be empty.
    SessionCubit(std::shared_ptr<SessionRepository> repository, Hook stopRealtime, Hook purgeLocal = {},
                 QObject *parent = nullptr);

    // Restores the session; while a policy refusal stands (the banner's retry), renews it
    // instead, whichever way it was refused. A policy refusal becomes the `policyDenied`
    // state; any other failure reaches the caller and leaves the state as it was.
    QCoro::Task<> checkSession();
    // A renewal during normal work met the organisation's access-policy refusal (`error` is
    // its code): the state becomes `policyDenied`, the tokens stay.
    void renewalPolicyDenied(const QString &error);
    // Fails with the AppError of the failure (the server's machine code included).
    QCoro::Task<> login(QString email, QString password, std::optional<QString> mfaCode = std::nullopt);
    // Completes once the local session is gone; only a failure to clear the secrets reaches
    // the caller.
    QCoro::Task<> logout();

Q_SIGNALS:
    // A session began: a sign-in succeeded, or a check found the session standing. Announced
    // each time, even when the state already read `authenticated` (another user signing in
    // after the server ended the previous session).
    void sessionBegan();

public:
    // The access-policy refusal of the last check, if any.
    const std::optional<AppTokenPolicyDeniedException> &lastPolicyDenial() const { return lastPolicyDenial_; }

private:
    void enterPolicyDenied(AppTokenPolicyDeniedException denial);

    std::shared_ptr<SessionRepository> repository_;
    Hook stopRealtime_;
    Hook purgeLocal_;
    std::optional<AppTokenPolicyDeniedException> lastPolicyDenial_;
};
