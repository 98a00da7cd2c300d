/*
 * Chooses the header text for a message row from its date, the current day and the grouping mode.
 * Both moments are first reduced to local calendar dates, then one helper per mode compares them.
 * The helpers hold no state, so rows can be labelled in any order.
 */
#include "features/messages/domain/message_grouping.h"

#include <QDate>

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Monday stays put and a Sunday goes back
// six days.
QDate mondayOf(const QDate &d)
{
    return d.addDays(1 - d.dayOfWeek());
}

QString dayMonth(const QDate &d)
{
    return twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month());
}

bool sameMonth(const QDate &a, const QDate &b)
{
    return a.year() == b.year() && a.month() == b.month();
}

QString autoLabel(const QDate &d, const QDate &n, const MessageGroupLabels &labels)
{
    const qint64 days = d.daysTo(n);
    // A date after today gives a negative count and also falls under today.
    if (days < 1)
        return labels.today;
    if (days == 1)
        return labels.yesterday;
    // Two to six days back, even across a Monday, unlike weekLabel, which follows calendar weeks.
    if (days <= 6)
        return labels.thisWeek;
    // Reached from seven days back: on 20 June, 10 June is this month; on 3 July, 25 June is
    // already older.
    return sameMonth(d, n) ? labels.thisMonth : labels.older;
}

QString dayLabel(const QDate &d, const QDate &n, const MessageGroupLabels &labels)
{
    const qint64 days = d.daysTo(n);
    if (days < 1)
        return labels.today;
    if (days == 1)
        return labels.yesterday;
    return dayMonth(d) + QLatin1Char('/') + QString::number(d.year());
}

QString weekLabel(const QDate &d, const QDate &n, const MessageGroupLabels &labels)
{
    const QDate monday = mondayOf(d);
    // Both ends are Mondays, so the division is exact. A Sunday seen from the next day is one day
    // old but counts as last week.
    const qint64 weeks = monday.daysTo(mondayOf(n)) / 7;
    if (weeks <= 0)
        return labels.thisWeek;
    if (weeks == 1)
        return labels.lastWeek;
    const QString first = dayMonth(monday);
    const QString last = dayMonth(monday.addDays(6));
    // Calling an empty std::function throws, so a plain range such as "02/06 - 08/06" stands in
    // when none is set.
    return labels.weekRange ? labels.weekRange(first, last) : first + QStringLiteral(" - ") + last;
}

QString monthLabel(const QDate &d, const QDate &n, const MessageGroupLabels &labels)
{
    if (sameMonth(d, n))
        return labels.thisMonth;
    // value() gives an empty string instead of failing when the list is too short.
    QString name = labels.months.value(d.month() - 1);
    if (d.year() != n.year())
        name += QLatin1Char(' ') + QString::number(d.year());
    return name;
}

} // namespace

MessageGrouping messageGroupingFromSetting(const std::optional<QString> &value)
{
    if (!value)
        return MessageGrouping::auto_;
    if (*value == QLatin1String("day"))
        return MessageGrouping::day;
    if (*value == QLatin1String("week"))
        return MessageGrouping::week;
    if (*value == QLatin1String("month"))
        return MessageGrouping::month;
    if (*value == QLatin1String("none"))
        return MessageGrouping::none;
    return MessageGrouping::auto_;
}

std::optional<QString> messageGroupLabel(const std::optional<QDateTime> &date, MessageGrouping grouping,
                                         const QDateTime &now, const MessageGroupLabels &labels)
{
    return messageGroupLabel(date, grouping, now, labels, kit::LocalTimeBatch());
}

std::optional<QString> messageGroupLabel(const std::optional<QDateTime> &date, MessageGrouping grouping,
                                         const QDateTime &now, const MessageGroupLabels &labels,
                                         const kit::LocalTimeBatch &local)
{
    // Tested before the date, so that undated rows get no header either when grouping is off.
    if (grouping == MessageGrouping::none)
        return std::nullopt;
    if (!date || !date->isValid())
        return labels.withoutDate;
    const QDate d = local.read(*date).date;
    const QDate n = now.toLocalTime().date();
    switch (grouping) {
    case MessageGrouping::auto_:
        return autoLabel(d, n, labels);
    case MessageGrouping::day:
        return dayLabel(d, n, labels);
    case MessageGrouping::week:
        return weekLabel(d, n, labels);
    case MessageGrouping::month:
        return monthLabel(d, n, labels);
    // Already answered above; listed so that the switch names every mode.
    case MessageGrouping::none:
        break;
    }
    return std::nullopt;
}
