/*
 * Converts one conversation from JSON and tells whether it has an id. The id may have any JSON
 * type, while the other fields are read through JsonReader.
 */
#include "features/apps/domain/talk_channel.h"

#include "kit/json/json_reader.h"

#include <QJsonDocument>

TalkChannel TalkChannel::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "TalkChannel");
    TalkChannel channel;
    // Each type has its own text form: 12 becomes "12", and an object or array its compact JSON.
    // Seventeen digits keep different doubles distinct. A missing or null id matches no branch and
    // stays empty, so callers test hasId() first.
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (id.isString())
        channel.id = id.toString();
    else if (id.isDouble())
        channel.id = QString::number(id.toDouble(), 'g', 17);
    else if (id.isBool())
        channel.id = id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (id.isObject())
        channel.id = QString::fromUtf8(QJsonDocument(id.toObject()).toJson(QJsonDocument::Compact));
    else if (id.isArray())
        channel.id = QString::fromUtf8(QJsonDocument(id.toArray()).toJson(QJsonDocument::Compact));
    channel.name = kit::OutsideText(r.text(QStringLiteral("name")));
    channel.type = r.optionalText(QStringLiteral("type"));
    channel.topic = kit::outsideText(r.optionalText(QStringLiteral("topic")));
    channel.favorite = r.boolean(QStringLiteral("favorite"));
    return channel;
}

bool TalkChannel::hasId(const QJsonObject &json)
{
    // An empty text still counts as an id here.
    const QJsonValue id = json.value(QStringLiteral("id"));
    return !id.isUndefined() && !id.isNull();
}
