// The REST client of chat channels.
#pragma once

#include <memory>

class MailApiClient;

class TalkShareRepository {
public:
    explicit TalkShareRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~TalkShareRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

private:
    std::shared_ptr<MailApiClient> api_;
};
