#include "features/messages/domain/message_detail.h"

#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"
#include "kit/json/json_values.h"

#include <QJsonArray>

MessageDetail MessageDetail::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MessageDetail");
    MessageDetail m;
    m.id = r.requiredText(QStringLiteral("id"));
    m.accountId = r.requiredText(QStringLiteral("accountId"));
    m.folderId = r.requiredText(QStringLiteral("folderId"));
    m.threadId = r.optionalText(QStringLiteral("threadId"));
    m.subject = r.text(QStringLiteral("subject"));
    m.fromAddress = r.text(QStringLiteral("fromAddress"));
    m.fromName = r.optionalText(QStringLiteral("fromName"));
    m.direction = r.text(QStringLiteral("direction"));
    m.bodyType = r.text(QStringLiteral("bodyType"), QStringLiteral("TEXT"));
    m.bodyHtml = r.optionalText(QStringLiteral("bodyHtml"));
    m.bodyText = r.optionalText(QStringLiteral("bodyText"));
    m.importance = r.text(QStringLiteral("importance"), QStringLiteral("NORMAL"));
    m.isRead = r.boolean(QStringLiteral("isRead"));
    m.isFlagged = r.boolean(QStringLiteral("isFlagged"));
    m.isDraft = r.boolean(QStringLiteral("isDraft"));
    m.sizeBytes = r.integer(QStringLiteral("sizeBytes"));
    m.receivedAt = r.lenientDate(QStringLiteral("receivedAt"));
    m.sentAt = r.lenientDate(QStringLiteral("sentAt"));
    m.followUpAt = r.lenientDate(QStringLiteral("followUpAt"));
    m.snoozedUntil = r.lenientDate(QStringLiteral("snoozedUntil"));
    m.scheduledAt = r.lenientDate(QStringLiteral("scheduledAt"));
    for (const QJsonValue &v : r.array(QStringLiteral("categories"))) {
        if (!v.isString())
            r.fail(QStringLiteral("categories"), "must hold only text");
        m.categories.append(v.toString());
    }
    for (const QJsonValue &v : r.array(QStringLiteral("recipients"))) {
        if (!v.isObject())
            r.fail(QStringLiteral("recipients"), "must hold only objects");
        m.recipients.append(MessageRecipient::fromJson(v.toObject()));
    }
    return m;
}

kit::OrderedJson MessageDetail::toJson() const
{
    kit::OrderedJson recipientsJson = kit::OrderedJson::array();
    for (const MessageRecipient &rcpt : recipients)
        recipientsJson.append(rcpt.toJson());

    kit::OrderedJson o = kit::OrderedJson::object();
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("accountId"), accountId);
    o.insert(QStringLiteral("folderId"), folderId);
    o.insert(QStringLiteral("threadId"), kit::orNull(threadId));
    o.insert(QStringLiteral("subject"), subject);
    o.insert(QStringLiteral("fromAddress"), fromAddress);
    o.insert(QStringLiteral("fromName"), kit::orNull(fromName));
    o.insert(QStringLiteral("direction"), direction);
    o.insert(QStringLiteral("bodyType"), bodyType);
    o.insert(QStringLiteral("bodyHtml"), kit::orNull(bodyHtml));
    o.insert(QStringLiteral("bodyText"), kit::orNull(bodyText));
    o.insert(QStringLiteral("importance"), importance);
    o.insert(QStringLiteral("isRead"), isRead);
    o.insert(QStringLiteral("isFlagged"), isFlagged);
    o.insert(QStringLiteral("isDraft"), isDraft);
    o.insert(QStringLiteral("sizeBytes"), sizeBytes);
    o.insert(QStringLiteral("receivedAt"), IsoDateTime::toJson(receivedAt));
    o.insert(QStringLiteral("sentAt"), IsoDateTime::toJson(sentAt));
    o.insert(QStringLiteral("followUpAt"), IsoDateTime::toJson(followUpAt));
    o.insert(QStringLiteral("snoozedUntil"), IsoDateTime::toJson(snoozedUntil));
    o.insert(QStringLiteral("scheduledAt"), IsoDateTime::toJson(scheduledAt));
    o.insert(QStringLiteral("categories"), kit::stringArray(categories));
    o.insert(QStringLiteral("recipients"), std::move(recipientsJson));
    return o;
}

QList<MessageRecipient> MessageDetail::recipientsOfType(const QString &type) const
{
    QList<MessageRecipient> out;
    for (const MessageRecipient &rcpt : recipients) {
        if (rcpt.type.toUpper() == type)
            out.append(rcpt);
    }
    return out;
}

bool MessageDetail::hasHtmlBody() const
{
    return bodyType.toLower().contains(QLatin1String("html")) && bodyHtml && !bodyHtml->trimmed().isEmpty();
}
