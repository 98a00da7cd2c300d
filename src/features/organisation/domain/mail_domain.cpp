/*
 * Builds a MailDomain from one JSON object: the id and the domain are required, while a missing
 * status counts as PENDING.
 */
#include "features/organisation/domain/mail_domain.h"

#include "kit/json/json_reader.h"

MailDomain MailDomain::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MailDomain");
    MailDomain d;
    d.id = r.requiredText(QStringLiteral("id"));
    d.domain = kit::OutsideText(r.requiredText(QStringLiteral("domain")));
    d.status = r.text(QStringLiteral("status"), QStringLiteral("PENDING"));
    d.createdAt = r.lenientDate(QStringLiteral("createdAt"));
    return d;
}
