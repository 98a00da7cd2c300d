// A sign-in answer the client cannot use (no access token): the session was not opened.
#pragma once

#include <QString>

#include <stdexcept>

class SessionStateError : public std::runtime_error {
public:
    explicit SessionStateError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString &message() const { return message_; }

private:
    QString message_;
};
