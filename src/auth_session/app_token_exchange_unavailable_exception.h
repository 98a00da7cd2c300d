// The exchange could not be made this time (another status, no answer): the session is kept.
#pragma once

#include "auth_session/auth_flow_exception.h"

#include <optional>

class AppTokenExchangeUnavailableException : public AuthFlowException {
public:
    explicit AppTokenExchangeUnavailableException(std::optional<int> status = std::nullopt)
        : AuthFlowException(QStringLiteral("Echange App Token momentanement indisponible")), status_(status)
    {}
    std::optional<int> status() const { return status_; }
    QString typeName() const override { return QStringLiteral("AppTokenExchangeUnavailableException"); }

private:
    std::optional<int> status_;
};
