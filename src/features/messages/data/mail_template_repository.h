// The REST client of mail templates: list, create and delete. It catches nothing.
#pragma once

#include "features/messages/domain/mail_template.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class MailApiClient;

class MailTemplateRepository {
public:
    explicit MailTemplateRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~MailTemplateRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

    // In the server's order; an absent or null list is empty.
    virtual QCoro::Task<QList<MailTemplate>> list();
    // The created template.
    virtual QCoro::Task<MailTemplate> save(QString name, QString subject, QString body);
    virtual QCoro::Task<> remove(QString id);

private:
    std::shared_ptr<MailApiClient> api_;
};
