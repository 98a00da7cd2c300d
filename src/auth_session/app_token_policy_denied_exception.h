// The organisation's access policy refused the exchange; `error` is "access_policy_denied"
// or "mfa_enrollment_required".
#pragma once

#include "auth_session/auth_flow_exception.h"

#include <exception>
#include <optional>

class AppTokenPolicyDeniedException : public AuthFlowException {
public:
    static constexpr const char *kDefaultMessage = "Echange App Token refuse par la politique d'acces";

    explicit AppTokenPolicyDeniedException(QString error, QString message = QString::fromUtf8(kDefaultMessage))
        : AuthFlowException(std::move(message)), error_(std::move(error))
    {}
    const QString &error() const { return error_; }
    QString typeName() const override { return QStringLiteral("AppTokenPolicyDeniedException"); }

private:
    QString error_;
};

// The policy refusal carried by a failure, if it is one.
inline std::optional<AppTokenPolicyDeniedException> policyDenialIn(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const AppTokenPolicyDeniedException &denial) {
        return denial;
    } catch (...) {
        return std::nullopt;
    }
}
