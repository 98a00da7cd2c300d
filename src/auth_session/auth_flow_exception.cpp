/*
 * Keeps what()'s text in a member so the pointer outlives the call.
 */
#include "auth_session/auth_flow_exception.h"

AuthFlowException::AuthFlowException(QString message) : message_(std::move(message)) {}

const char *AuthFlowException::what() const noexcept
{
    what_ = toString().toStdString();
    return what_.c_str();
}
