/*
 * Builds a template from JSON, reading every field through one strict helper and marking all but
 * the id as outside text.
 */
#include "features/messages/domain/mail_template.h"

#include <QJsonValue>

#include <stdexcept>

namespace {

QString textOf(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return QString();
    // Checked because QJsonValue::toString() would silently turn a number into an empty text.
    if (!v.isString())
        throw std::invalid_argument(std::string("mail template: \"") + key + "\" is not a text");
    return v.toString();
}

} // namespace

MailTemplate MailTemplate::fromJson(const QJsonObject &json)
{
    return {textOf(json, "id"), kit::OutsideText(textOf(json, "name")),
            kit::OutsideText(textOf(json, "subject")), kit::OutsideText(textOf(json, "body"))};
}
