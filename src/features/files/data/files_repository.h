// The REST client of drives and drive files.
#pragma once

#include <memory>

class MailApiClient;

class FilesRepository {
public:
    explicit FilesRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~FilesRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

private:
    std::shared_ptr<MailApiClient> api_;
};
