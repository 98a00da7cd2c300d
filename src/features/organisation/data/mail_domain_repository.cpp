/*
 * Lists and adds mail domains through one API path, GET for the list and POST for a claim, and
 * turns the JSON answers into MailDomain values.
 */
#include "features/organisation/data/mail_domain_repository.h"

#include "core/api/mail_api_client.h"
#include "kit/ordered_json.h"

#include <QJsonArray>

MailDomainRepository::MailDomainRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<MailDomain>> MailDomainRepository::list()
{
    // The local copy keeps the client alive during the request.
    auto api = api_;
    const QJsonArray items = dataList(co_await api->getJson(QStringLiteral("/api/v1/mail-domains")),
                                      AbsentList::empty);
    QList<MailDomain> domains;
    // An item that is no object reads as an empty one, so fromJson throws and the whole list
    // fails.
    for (const QJsonValue &item : items)
        domains.append(MailDomain::fromJson(item.toObject()));
    co_return domains;
}

QCoro::Task<MailDomain> MailDomainRepository::claim(QString domain)
{
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("domain"), domain.trimmed());
    auto api = api_;
    co_return MailDomain::fromJson(
        dataMap(co_await api->postJson(QStringLiteral("/api/v1/mail-domains"), std::move(body))));
}
