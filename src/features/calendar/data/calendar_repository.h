// The REST client of calendars, events and occurrences.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class MailApiClient;

struct CalendarInfo {
    QString id;
    QString name;
    bool isDefault = false;

    bool operator==(const CalendarInfo &) const = default;
};

class CalendarRepository {
public:
    explicit CalendarRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~CalendarRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

    // The user's calendars in display order ("isDefault", or "default" from older servers).
    virtual QCoro::Task<QList<CalendarInfo>> loadCalendars();
    // Creates an event coming from mail (source service "mail", the message id as reference).
    // Refuses, before any request, a start already past or an end not after the start.
    virtual QCoro::Task<> createEvent(QString calendarId, QString title, QDateTime start, QDateTime end,
                                      bool allDay, std::optional<QString> sourceRef);

private:
    std::shared_ptr<MailApiClient> api_;
};
