// The mail domains of the signed-in user: the list and a claim by name.
#pragma once

#include "features/organisation/domain/mail_domain.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class MailApiClient;

class MailDomainRepository {
public:
    explicit MailDomainRepository(std::shared_ptr<MailApiClient> api);
    virtual ~MailDomainRepository() = default;

    virtual QCoro::Task<QList<MailDomain>> list();
    // Sends the name trimmed; the server lower-cases it and answers the new PENDING entry.
    virtual QCoro::Task<MailDomain> claim(QString domain);

private:
    std::shared_ptr<MailApiClient> api_;
};
