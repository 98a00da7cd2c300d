// Reads the members of one JSON object with the checks every wire model shares: an absent
// or null member takes the model's default, a present member of the wrong JSON type (or a
// missing required one) throws JsonTypeError, and dates never fail.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader {
public:
    JsonReader(const QJsonObject &object, const char *model) : object_(object), model_(model) {}

    // Present and not null.
    bool has(const QString &key) const;
    QJsonValue value(const QString &key) const { return object_.value(key); }

    QString requiredText(const QString &key) const;
    QString text(const QString &key, const QString &fallback = QString()) const;
    std::optional<QString> optionalText(const QString &key) const;
    bool boolean(const QString &key) const;

    // Any JSON number, a fractional one truncated toward zero.
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    // The same, clamped to the int range.
    int smallInteger(const QString &key, int fallback = 0) const;
    std::optional<int> optionalSmallInteger(const QString &key) const;
    // A whole JSON number only.
    qint64 strictInteger(const QString &key, qint64 fallback = 0) const;
    // A JSON number of any value (read and dropped by callers that only check it).
    void requireNumberIfPresent(const QString &key) const;

    // Any value: a readable non-empty text gives a date, everything else nothing.
    std::optional<QDateTime> lenientDate(const QString &key) const;
    // Like lenientDate, but a present value must be text.
    std::optional<QDateTime> textDate(const QString &key) const;

    // Absent or null gives an empty array.
    QJsonArray array(const QString &key) const;
    std::optional<QJsonObject> optionalObject(const QString &key) const;

    [[noreturn]] void fail(const QString &key, const char *expected) const;

private:
    // The member when present and not null: one lookup for the check and the read.
    std::optional<QJsonValue> present(const QString &key) const;

    QJsonObject object_;
    const char *model_;
};
