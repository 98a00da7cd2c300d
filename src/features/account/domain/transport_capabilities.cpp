/*
 * Turns the server's capabilities object into a TransportCapabilities, which MailAccount::fromJson
 * stores when an account's JSON carries one.
 */
#include "features/account/domain/transport_capabilities.h"

#include "kit/json/json_reader.h"

TransportCapabilities TransportCapabilities::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "TransportCapabilities");
    TransportCapabilities c;
    c.deliversExternally = r.boolean(QStringLiteral("deliversExternally"));
    c.maxAttachmentBytes = r.integer(QStringLiteral("maxAttachmentBytes"));
    return c;
}
