// The REST client of mail templates.
#pragma once

#include <memory>

class MailApiClient;

class MailTemplateRepository {
public:
    explicit MailTemplateRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~MailTemplateRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

private:
    std::shared_ptr<MailApiClient> api_;
};
