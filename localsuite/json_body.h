// Typed reading of a JSON request body: every member is read by key and checked for its
// type; a missing required member or a wrong type refuses the request with 400 invalid_body.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace localsuite {

class JsonBody {
public:
    JsonBody() = default;
    explicit JsonBody(QJsonObject object) : object_(std::move(object)) {}

    const QJsonObject &object() const { return object_; }
    // Present and not null.
    bool has(const QString &key) const;

    QString string(const QString &key) const;
    // A required text that is not blank once trimmed (returned trimmed).
    QString nonBlankString(const QString &key) const;
    bool boolean(const QString &key) const;
    qint64 integer(const QString &key) const;
    QJsonObject objectAt(const QString &key) const;
    QJsonArray array(const QString &key) const;
    QStringList stringList(const QString &key) const;

    // Absent or null gives nothing; a wrong type still refuses the request.
    std::optional<QString> optString(const QString &key) const;
    std::optional<bool> optBoolean(const QString &key) const;
    std::optional<qint64> optInteger(const QString &key) const;
    std::optional<QJsonObject> optObject(const QString &key) const;
    std::optional<QJsonArray> optArray(const QString &key) const;
    std::optional<QStringList> optStringList(const QString &key) const;

private:
    QJsonValue required(const QString &key) const;
    QJsonObject object_;
};

} // namespace localsuite
