// The common base of the app-token errors. Its text form is the type's name, ": " and the
// message.
#pragma once

#include <QString>

#include <exception>
#include <string>

class AuthFlowException : public std::exception {
public:
    explicit AuthFlowException(QString message);

    const QString &message() const { return message_; }
    virtual QString typeName() const { return QStringLiteral("AuthFlowException"); }
    QString toString() const { return typeName() + QStringLiteral(": ") + message_; }

    const char *what() const noexcept override;

private:
    QString message_;
    mutable std::string what_;
};
