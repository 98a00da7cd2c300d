/*
 * Converts an opened message from JSON and back, with fromJson and toJson using the same keys.
 * Identity and mark fields go through shared helpers, and the rest is handled here. A field added
 * to one direction must be added to the other, or a cached message no longer reads back equal.
 */
#include "features/messages/domain/message_detail.h"

#include "features/messages/domain/message_categories.h"
#include "features/messages/domain/message_shared_fields.h"
#include "kit/json/iso_date_time.h"

#include <QJsonArray>

MessageDetail MessageDetail::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MessageDetail");
    MessageDetail m;
    readMessageIdentity(r, m);
    m.direction = r.text(QStringLiteral("direction"));
    m.bodyType = r.text(QStringLiteral("bodyType"), QStringLiteral("TEXT"));
    m.bodyHtml = r.optionalText(QStringLiteral("bodyHtml"));
    m.bodyText = r.optionalText(QStringLiteral("bodyText"));
    readMessageMarks(r, m);
    m.followUpAt = r.lenientDate(QStringLiteral("followUpAt"));
    m.snoozedUntil = r.lenientDate(QStringLiteral("snoozedUntil"));
    m.scheduledAt = r.lenientDate(QStringLiteral("scheduledAt"));
    for (const QJsonValue &v : r.array(QStringLiteral("categories"))) {
        // toString() gives an empty string for a non-text value, so without this check a malformed
        // entry would pass as a blank category.
        if (!v.isString())
            r.fail(QStringLiteral("categories"), "must hold only text");
        m.categories.append(kit::OutsideText(v.toString()));
    }
    for (const QJsonValue &v : r.array(QStringLiteral("recipients"))) {
        // Likewise, toObject() would turn any other value into an empty object.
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
    writeMessageIdentity(o, *this);
    o.insert(QStringLiteral("direction"), direction);
    o.insert(QStringLiteral("bodyType"), bodyType);
    o.insert(QStringLiteral("bodyHtml"), kit::orNull(bodyHtml));
    o.insert(QStringLiteral("bodyText"), kit::orNull(bodyText));
    writeMessageMarks(o, *this);
    o.insert(QStringLiteral("followUpAt"), IsoDateTime::toJson(followUpAt));
    o.insert(QStringLiteral("snoozedUntil"), IsoDateTime::toJson(snoozedUntil));
    o.insert(QStringLiteral("scheduledAt"), IsoDateTime::toJson(scheduledAt));
    o.insert(QStringLiteral("categories"), kit::stringArray(categoriesForWire(categories)));
    // The array is not used again, so it is moved into the object.
    o.insert(QStringLiteral("recipients"), std::move(recipientsJson));
    return o;
}

// Only the stored side is upper-cased: a stored "Cc" matches "CC", but passing "cc" finds nothing.
// The message's recipient order is kept.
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
    // Both conditions count: "HTML" and "text/html" are accepted as types, but a missing or
    // whitespace-only body still gives false.
    return bodyType.toLower().contains(QLatin1String("html")) && bodyHtml && !bodyHtml->trimmed().isEmpty();
}
