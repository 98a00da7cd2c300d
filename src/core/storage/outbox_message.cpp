/*
 * Converts a queued message to and from its stored form. toJson writes the content fields alone,
 * while fromRow parses them back out of the row's payload and takes the remaining fields from the
 * row's own columns. A payload that does not parse to an object throws, but a missing or wrongly
 * typed key inside one is tolerated by the two helpers.
 */
#include "core/storage/outbox_message.h"

#include "kit/json/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <stdexcept>

namespace {

// The string items of the array; other items are dropped, a missing or null key is empty.
QStringList stringItems(const QJsonObject &object, const QString &key)
{
    QStringList out;
    // toArray() gives an empty array for a value of another type, so a "to" holding a plain string
    // yields no recipients.
    for (const QJsonValue &item : object.value(key).toArray()) {
        if (item.isString())
            out.append(item.toString());
    }
    return out;
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    // A missing key gives an undefined value, which is no string either, so absent, null and
    // numeric entries end as nothing, while "" stays a present, empty text.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

kit::OrderedJson OutboxMessage::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    // The keys must match those fromRow looks up: a mismatch would not throw, the field would just
    // come back empty.
    json.insert(QStringLiteral("to"), kit::stringArray(to));
    json.insert(QStringLiteral("cc"), kit::stringArray(cc));
    json.insert(QStringLiteral("bcc"), kit::stringArray(bcc));
    json.insert(QStringLiteral("subject"), kit::orNull(subject));
    json.insert(QStringLiteral("bodyHtml"), kit::orNull(bodyHtml));
    json.insert(QStringLiteral("bodyText"), kit::orNull(bodyText));
    json.insert(QStringLiteral("importance"), kit::orNull(importance));
    return json;
}

OutboxMessage OutboxMessage::fromRow(const OutboxMessageRow &row)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(row.payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("payload is not JSON: " + error.errorString().toStdString());
    if (!doc.isObject())
        throw std::runtime_error("payload is not a JSON object");
    const QJsonObject payload = doc.object();

    OutboxMessage m;
    m.id = row.id;
    m.accountId = row.accountId;
    m.idempotencyKey = row.idempotencyKey;
    m.to = stringItems(payload, QStringLiteral("to"));
    m.cc = stringItems(payload, QStringLiteral("cc"));
    m.bcc = stringItems(payload, QStringLiteral("bcc"));
    m.subject = optionalString(payload, QStringLiteral("subject"));
    m.bodyHtml = optionalString(payload, QStringLiteral("bodyHtml"));
    m.bodyText = optionalString(payload, QStringLiteral("bodyText"));
    m.importance = optionalString(payload, QStringLiteral("importance"));
    // Qt::UTC keeps the result in UTC; the default would be local time.
    m.createdAt = QDateTime::fromMSecsSinceEpoch(row.createdAtMs, Qt::UTC);
    m.status = row.status;
    m.lastError = row.lastError;
    return m;
}
