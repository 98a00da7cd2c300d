// The REST client of calendars, events and occurrences, on a service client of its own.
#pragma once

#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/domain/event_draft.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class MailApiClient;

// What createEvent sends; the optional texts are left out when absent or blank.
struct NewCalendarEvent {
    QString calendarId;
    QString title;
    QDateTime startAt;
    QDateTime endAt;
    bool allDay = false;
    std::optional<QString> sourceRef;
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<QString> categories;
    std::optional<QString> recurrenceRule;
    std::optional<QString> visibility;
    std::optional<QString> transparency;
    QList<EventAttendeeDraft> attendees;
    QList<EventReminderDraft> reminders;
};

class CalendarRepository {
public:
    static inline const QString kPastStartMessage = QStringLiteral(
        "Creation bloquee : la date de l'evenement est passee.");
    static inline const QString kEndBeforeStartMessage = QStringLiteral(
        "La fin de l'evenement doit suivre son debut.");

    explicit CalendarRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~CalendarRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

    // The user's calendars in the server's order.
    virtual QCoro::Task<QList<CalendarRef>> loadCalendars();
    virtual QCoro::Task<CalendarRef> createCalendar(QString name, QString color);
    // The occurrences of one calendar overlapping [from, to), expanded by the server.
    virtual QCoro::Task<QList<CalendarOccurrence>> loadOccurrences(QString calendarId, QDateTime from,
                                                                   QDateTime to);
    // Refuses, with CalendarArgumentError and before any request, a start already past (today's
    // midnight for an all-day event) and then an end not after the start.
    virtual QCoro::Task<> createEvent(NewCalendarEvent event);
    // Moves or renames the whole series; no date check.
    virtual QCoro::Task<> updateEvent(QString eventId, QString title, QDateTime startAt, QDateTime endAt,
                                      bool allDay);
    // Deletes the whole series.
    virtual QCoro::Task<> deleteEvent(QString eventId);

private:
    std::shared_ptr<MailApiClient> api_;
};
