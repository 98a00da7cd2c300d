/*
 * Converts one message recipient from the server's JSON and back, using the same key names both
 * ways. toJson writes all eight keys whether or not their values are set, so an unset field still
 * shows up in the output. Address and display name stay wrapped as outside text in between and are
 * unwrapped only on writing.
 */
#include "features/messages/domain/message_recipient.h"

#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"
#include "kit/json/json_values.h"

MessageRecipient MessageRecipient::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MessageRecipient");
    MessageRecipient m;
    m.type = r.text(QStringLiteral("type"), QStringLiteral("TO"));
    m.address = kit::OutsideText(r.text(QStringLiteral("address")));
    m.displayName = kit::outsideText(r.optionalText(QStringLiteral("displayName")));
    m.resolvedUserId = r.optionalText(QStringLiteral("resolvedUserId"));
    m.deliveryStatus = r.optionalText(QStringLiteral("deliveryStatus"));
    m.deliveryCode = r.optionalText(QStringLiteral("deliveryCode"));
    m.nextAttemptAt = r.textDate(QStringLiteral("nextAttemptAt"));
    m.attemptsRemaining = r.optionalSmallInteger(QStringLiteral("attemptsRemaining"));
    return m;
}

kit::OrderedJson MessageRecipient::toJson() const
{
    kit::OrderedJson o = kit::OrderedJson::object();
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("address"), address.rawForWire());
    o.insert(QStringLiteral("displayName"), kit::orNull(kit::rawForWire(displayName)));
    o.insert(QStringLiteral("resolvedUserId"), kit::orNull(resolvedUserId));
    o.insert(QStringLiteral("deliveryStatus"), kit::orNull(deliveryStatus));
    o.insert(QStringLiteral("deliveryCode"), kit::orNull(deliveryCode));
    o.insert(QStringLiteral("nextAttemptAt"), IsoDateTime::toJson(nextAttemptAt));
    // Tests whether the count is set, not its value: 0 remaining attempts is written as 0, and
    // only an unset count becomes the default-built JSON value.
    o.insert(QStringLiteral("attemptsRemaining"),
             attemptsRemaining ? kit::OrderedJson(*attemptsRemaining) : kit::OrderedJson());
    return o;
}

bool MessageRecipient::isFailed() const
{
    // Case is ignored, so "failed" matches too. A recipient without a status is not failed, and
    // the first test keeps the dereference from running on it.
    return deliveryStatus && deliveryStatus->toUpper() == QLatin1String("FAILED");
}
