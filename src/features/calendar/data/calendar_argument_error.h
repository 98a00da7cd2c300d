// A refusal of the calendar repository's own checks, made before any request: its message is
// the French text the dialogs show as it is.
#pragma once

#include <QString>

#include <stdexcept>

class CalendarArgumentError : public std::invalid_argument {
public:
    explicit CalendarArgumentError(const QString &message)
        : std::invalid_argument(message.toStdString()), message_(message)
    {}

    const QString &message() const { return message_; }

private:
    QString message_;
};
