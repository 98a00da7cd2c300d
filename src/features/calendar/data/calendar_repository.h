// The REST client of calendars, events and occurrences.
#pragma once

#include <memory>

class MailApiClient;

class CalendarRepository {
public:
    explicit CalendarRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~CalendarRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

private:
    std::shared_ptr<MailApiClient> api_;
};
