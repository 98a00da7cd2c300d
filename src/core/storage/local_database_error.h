// A failed statement of the local database (file not opened, SQL error, constraint,
// a NULL where a row needs a value).
#pragma once

#include <QString>

#include <stdexcept>

class LocalDatabaseError : public std::runtime_error {
public:
    explicit LocalDatabaseError(const QString &text)
        : std::runtime_error(text.toStdString()), text_(text)
    {
    }
    const QString &text() const { return text_; }

private:
    QString text_;
};
