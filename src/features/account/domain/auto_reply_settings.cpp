/*
 * Turns automatic-reply settings into a typed value and back into a JSON object. A date that could
 * not be read is absent from then on, so writing the value back leaves its key out.
 */
#include "features/account/domain/auto_reply_settings.h"

#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"

AutoReplySettings AutoReplySettings::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "AutoReplySettings");
    AutoReplySettings s;
    s.enabled = r.boolean(QStringLiteral("enabled"));
    s.message = kit::outsideText(r.optionalText(QStringLiteral("message")));
    s.start = r.lenientDate(QStringLiteral("start"));
    s.end = r.lenientDate(QStringLiteral("end"));
    return s;
}

kit::OrderedJson AutoReplySettings::toJson() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("enabled"), enabled);
    // The raw text is sent, since a shown form could drop characters and the save would alter the
    // message.
    if (message)
        json.insert(QStringLiteral("message"), message->rawForWire());
    if (start)
        json.insert(QStringLiteral("start"), IsoDateTime::write(*start));
    if (end)
        json.insert(QStringLiteral("end"), IsoDateTime::write(*end));
    return json;
}
