// The server refused the app token (401): the device's session is dead.
#pragma once

#include "auth_session/auth_flow_exception.h"

class AppTokenRejectedException : public AuthFlowException {
public:
    AppTokenRejectedException() : AuthFlowException(QStringLiteral("App Token refuse par identity-service"))
    {}
    QString typeName() const override { return QStringLiteral("AppTokenRejectedException"); }
};
