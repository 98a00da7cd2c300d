/*
 * Turns calendar calls into JSON requests on the MailApiClient it holds, and the answers into
 * domain models. List reads share readList, while createEvent passes checkDates before eventBody
 * builds what is sent. The methods are coroutines that take their arguments by value, so texts and
 * dates stay alive in the coroutine while a request is awaited. Nothing is caught here: a failed
 * check, request or reading reaches the caller that awaits the task.
 */
#include "features/calendar/data/calendar_repository.h"

#include "core/api/api_path.h"
#include "core/api/mail_api_client.h"
#include "core/error/app_error.h"
#include "features/calendar/data/calendar_argument_error.h"
#include "kit/blank_text.h"
#include "kit/clock.h"
#include "kit/json/iso_date_time.h"
#include "kit/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Leaves the key out of the body for an absent or blank value, and otherwise sends the trimmed
// form.
void insertTrimmed(kit::OrderedJson &body, const QString &key, const std::optional<QString> &value)
{
    if (value && !kit::isBlank(*value))
        body.insert(key, kit::trimmedBlank(*value));
}

void checkDates(const NewCalendarEvent &event)
{
    // Local time, because the all-day limit takes its date from it: near midnight the UTC date can
    // be another day.
    const QDateTime now = kit::Clock::current()->now().toLocalTime();
    // An all-day event of today starts at a midnight already behind us, so it is measured against
    // that midnight and not against the present time. At 14:30, an all-day start of today 00:00
    // passes and a timed start of 14:00 is refused.
    const QDateTime limit = event.allDay ? localMidnight(now.date()) : now;
    if (event.startAt < limit)
        throw CalendarArgumentError(CalendarRepository::kPastStartMessage);
    // Equality is refused as well: an event from 10:00 to 10:00 does not pass.
    if (event.endAt <= event.startAt)
        throw CalendarArgumentError(CalendarRepository::kEndBeforeStartMessage);
}

// Optional fields follow two rules: the free texts and the recurrence rule go through
// insertTrimmed and vanish when blank, while sourceRef, visibility and transparency are sent
// unchanged whenever they are present, even if empty.
kit::OrderedJson eventBody(const NewCalendarEvent &event)
{
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("calendarId"), event.calendarId);
    body.insert(QStringLiteral("title"), event.title);
    body.insert(QStringLiteral("startAt"), IsoDateTime::write(event.startAt));
    body.insert(QStringLiteral("endAt"), IsoDateTime::write(event.endAt));
    body.insert(QStringLiteral("allDay"), event.allDay);
    body.insert(QStringLiteral("sourceService"), QStringLiteral("mail"));
    if (event.sourceRef)
        body.insert(QStringLiteral("sourceRef"), *event.sourceRef);
    insertTrimmed(body, QStringLiteral("description"), event.description);
    insertTrimmed(body, QStringLiteral("location"), event.location);
    insertTrimmed(body, QStringLiteral("categories"), event.categories);
    insertTrimmed(body, QStringLiteral("recurrenceRule"), event.recurrenceRule);
    if (event.visibility)
        body.insert(QStringLiteral("visibility"), *event.visibility);
    if (event.transparency)
        body.insert(QStringLiteral("transparency"), *event.transparency);
    // With no attendees the key is left out, rather than sent with an empty array; reminders
    // follow the same rule.
    if (!event.attendees.isEmpty()) {
        kit::OrderedJson list = kit::OrderedJson::array();
        for (const EventAttendeeDraft &attendee : event.attendees)
            list.append(attendee.toJson());
        body.insert(QStringLiteral("attendees"), std::move(list));
    }
    if (!event.reminders.isEmpty()) {
        kit::OrderedJson list = kit::OrderedJson::array();
        for (const EventReminderDraft &reminder : event.reminders)
            list.append(reminder.toJson());
        body.insert(QStringLiteral("reminders"), std::move(list));
    }
    return body;
}

// Model needs a static fromJson that takes a QJsonObject. One element that is not an object, or
// that fromJson refuses, fails the whole read: the caller never gets a partial list.
template<class Model>
QList<Model> readList(const QJsonObject &answer)
{
    const QJsonArray list = dataList(answer, AbsentList::empty);
    QList<Model> models;
    models.reserve(list.size());
    for (const QJsonValue &value : list) {
        if (!value.isObject())
            throw AppError::malformedResponse();
        models.append(Model::fromJson(value.toObject()));
    }
    return models;
}

} // namespace

QCoro::Task<QList<CalendarRef>> CalendarRepository::loadCalendars()
{
    co_return readList<CalendarRef>(co_await api_->getJson(QStringLiteral("/api/v1/calendar/calendars")));
}

QCoro::Task<CalendarRef> CalendarRepository::createCalendar(QString name, QString color)
{
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("name"), name);
    body.insert(QStringLiteral("color"), color);
    const QJsonObject answer = co_await api_->postJson(QStringLiteral("/api/v1/calendar/calendars"),
                                                       std::move(body));
    // The calendar returned is read from the answer and not rebuilt from the arguments, since its
    // id is known only from there.
    co_return CalendarRef::fromJson(dataMap(answer));
}

QCoro::Task<QList<CalendarOccurrence>> CalendarRepository::loadOccurrences(QString calendarId, QDateTime from,
                                                                           QDateTime to)
{
    const QueryParams query{{QStringLiteral("calendarId"), calendarId},
                            {QStringLiteral("from"), IsoDateTime::write(from)},
                            {QStringLiteral("to"), IsoDateTime::write(to)}};
    co_return readList<CalendarOccurrence>(
        co_await api_->getJson(QStringLiteral("/api/v1/calendar/events/occurrences"), query));
}

QCoro::Task<> CalendarRepository::createEvent(NewCalendarEvent event)
{
    // Runs before the co_await, so a refused event sends no request. The throw happens inside the
    // coroutine: the caller meets it when awaiting the task, not at the call itself.
    checkDates(event);
    co_await api_->postJson(QStringLiteral("/api/v1/calendar/events"), eventBody(event));
}

QCoro::Task<> CalendarRepository::updateEvent(QString eventId, QString title, QDateTime startAt,
                                              QDateTime endAt, bool allDay)
{
    // The patch names these four fields only; attendees, reminders and the recurrence rule are not
    // part of the body.
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("title"), title);
    body.insert(QStringLiteral("startAt"), IsoDateTime::write(startAt));
    body.insert(QStringLiteral("endAt"), IsoDateTime::write(endAt));
    body.insert(QStringLiteral("allDay"), allDay);
    co_await api_->patchJson(apiPath(QStringLiteral("/api/v1/calendar/events/%1"), {eventId}),
                             std::move(body));
}

QCoro::Task<> CalendarRepository::deleteEvent(QString eventId)
{
    co_await api_->deleteRequest(apiPath(QStringLiteral("/api/v1/calendar/events/%1"), {eventId}));
}
