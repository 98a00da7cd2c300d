/*
 * Reads calendars and occurrences from the server's JSON and computes the month grid. The dates of
 * an occurrence become local times as they are read, and the texts meant for display are wrapped
 * in OutsideText. The grid functions all start from firstGridDay, so the range, the days and the
 * dates describe the same 42 cells.
 */
#include "features/calendar/domain/calendar_models.h"

#include "kit/blank_text.h"
#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"
#include "kit/local_time_batch.h"

namespace {

// Relies on reader.fail throwing: if it returned, the last line would read an empty optional.
QDateTime requiredLocalTime(const JsonReader &reader, const QString &key)
{
    const QJsonValue value = reader.value(key);
    if (!value.isString())
        reader.fail(key, "must be a readable date");
    const std::optional<QDateTime> parsed = IsoDateTime::parse(value.toString());
    if (!parsed)
        reader.fail(key, "must be a readable date");
    // A month's occurrences are read in one go: the zone is looked at once for them all.
    return kit::localTime(*parsed);
}

QDate firstGridDay(const QDate &anchor)
{
    const QDate first(anchor.year(), anchor.month(), 1);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the step back is 0 to 6 days. 1 May
    // 2024 is a Wednesday (3): two days back gives Monday 29 April.
    return first.addDays(-(first.dayOfWeek() - 1));
}

} // namespace

QDateTime localMidnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

CalendarRef CalendarRef::fromJson(const QJsonObject &json)
{
    const JsonReader reader(json, "CalendarRef");
    CalendarRef calendar;
    calendar.id = reader.requiredText(QStringLiteral("id"));
    calendar.name = kit::OutsideText(reader.text(QStringLiteral("name"), QStringLiteral("Calendrier")));
    // The key's presence decides, not its value: "isDefault" false beside "default" true gives
    // false.
    if (reader.has(QStringLiteral("isDefault")))
        calendar.isDefault = reader.boolean(QStringLiteral("isDefault"));
    else
        calendar.isDefault = reader.boolean(QStringLiteral("default"));
    // The result is unused; the call stays for its type check, without which a numeric colour
    // would pass.
    reader.optionalText(QStringLiteral("color"));
    return calendar;
}

CalendarOccurrence CalendarOccurrence::fromJson(const QJsonObject &json)
{
    const JsonReader reader(json, "CalendarOccurrence");
    CalendarOccurrence occurrence;
    occurrence.eventId = reader.requiredText(QStringLiteral("eventId"));
    // An absent or blank title becomes the placeholder, while one with text is kept untrimmed.
    const std::optional<QString> title = reader.optionalText(QStringLiteral("title"));
    occurrence.title = kit::OutsideText(title && !kit::isBlank(*title) ? *title
                                                                       : QStringLiteral("(sans titre)"));
    occurrence.startAt = requiredLocalTime(reader, QStringLiteral("startAt"));
    occurrence.endAt = requiredLocalTime(reader, QStringLiteral("endAt"));
    occurrence.location = kit::outsideText(reader.optionalText(QStringLiteral("location")));
    occurrence.allDay = reader.boolean(QStringLiteral("allDay"));
    occurrence.status = reader.optionalText(QStringLiteral("status"));
    return occurrence;
}

bool CalendarOccurrence::isCancelled() const
{
    // No status counts as not cancelled.
    return status && status->toUpper() == QLatin1String("CANCELLED");
}

std::pair<QDateTime, QDateTime> monthGridRange(const QDate &anchor)
{
    const QDate start = firstGridDay(anchor);
    // Days are added to the date before midnight is taken: across a one-hour clock change the
    // range lasts 1007 or 1009 hours, yet still ends at midnight. Six weeks hold any month, as 6
    // leading days and 31 days make 37.
    return {localMidnight(start), localMidnight(start.addDays(42))};
}

std::pair<QDateTime, QDateTime> monthGridRange(const QDateTime &anchor)
{
    return monthGridRange(anchor.date());
}

QList<QDateTime> monthGridDays(const QDate &anchor)
{
    const QDate start = firstGridDay(anchor);
    QList<QDateTime> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(localMidnight(start.addDays(i)));
    return days;
}

QList<QDate> monthGridDates(const QDate &anchor)
{
    const QDate start = firstGridDay(anchor);
    QList<QDate> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(start.addDays(i));
    return days;
}

QList<QDateTime> monthGridDays(const QDateTime &anchor)
{
    return monthGridDays(anchor.date());
}
