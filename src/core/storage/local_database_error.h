// A failed statement of the local database (file not opened, SQL error, constraint,
// a NULL where a row needs a value).
#pragma once

#include <QString>

#include <stdexcept>

class LocalDatabaseError : public std::runtime_error {
public:
    explicit LocalDatabaseError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

    // The text of any caught failure, for log lines.
    static QString textOf(const std::exception &e)
    {
        if (const auto *db = dynamic_cast<const LocalDatabaseError *>(&e))
            return db->text();
        return QString::fromUtf8(e.what());
    }

private:
    QString text_;
};
