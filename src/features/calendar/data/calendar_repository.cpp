#include "features/calendar/data/calendar_repository.h"

#include "core/api/mail_api_client.h"
#include "kit/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

namespace {

QString instant(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

QCoro::Task<QList<CalendarInfo>> CalendarRepository::loadCalendars()
{
    const QJsonArray list = dataList(co_await api_->getJson(QStringLiteral("/api/v1/calendar/calendars")),
                                     AbsentList::empty);
    QList<CalendarInfo> calendars;
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        if (!object.value(QStringLiteral("id")).isString())
            continue;
        CalendarInfo calendar;
        calendar.id = object.value(QStringLiteral("id")).toString();
        calendar.name = object.value(QStringLiteral("name")).toString();
        calendar.isDefault = object.value(QStringLiteral("isDefault")).toBool()
                             || object.value(QStringLiteral("default")).toBool();
        calendars.append(calendar);
    }
    co_return calendars;
}

QCoro::Task<> CalendarRepository::createEvent(QString calendarId, QString title, QDateTime start,
                                              QDateTime end, bool allDay, std::optional<QString> sourceRef)
{
    const bool past = allDay ? start.date() < QDate::currentDate() : start < QDateTime::currentDateTime();
    if (past)
        throw std::invalid_argument("event start is past");
    if (end <= start)
        throw std::invalid_argument("event end does not follow its start");
    kit::OrderedJson body = kit::OrderedJson::object();
    body.insert(QStringLiteral("calendarId"), calendarId);
    body.insert(QStringLiteral("title"), title);
    body.insert(QStringLiteral("startAt"), instant(start));
    body.insert(QStringLiteral("endAt"), instant(end));
    body.insert(QStringLiteral("allDay"), allDay);
    body.insert(QStringLiteral("sourceService"), QStringLiteral("mail"));
    if (sourceRef)
        body.insert(QStringLiteral("sourceRef"), *sourceRef);
    co_await api_->postJson(QStringLiteral("/api/v1/calendar/events"), std::move(body));
}
