// The calendar module's states: loading, failed, or a loaded month grid with everything the
// views draw from.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

enum class CalendarView { month, day, week, workWeek, split };

// Occurrences grouped by the local date they start on; days keep the order they were first
// met, each day's list has all-day occurrences first, then by start.
class CalendarDayIndex {
public:
    static CalendarDayIndex of(const QList<CalendarOccurrence> &occurrences);

    const QList<QDate> &days() const { return days_; }
    QList<CalendarOccurrence> at(const QDate &day) const { return byDay_.value(day); }
    bool isEmpty() const { return days_.isEmpty(); }

    bool operator==(const CalendarDayIndex &) const = default;

private:
    QList<QDate> days_;
    QHash<QDate, QList<CalendarOccurrence>> byDay_;
};

CalendarDayIndex indexByDay(const QList<CalendarOccurrence> &occurrences);

struct CalendarLoading {
    bool operator==(const CalendarLoading &) const = default;
};

struct CalendarError {
    bool operator==(const CalendarError &) const = default;
};

// copyWith's filter argument: leaving it out keeps the filter, an absent value clears it.
struct KeepFilter {};
using FilterChange = std::variant<KeepFilter, std::optional<QString>>;

struct CalendarLoaded {
    QDateTime month;       // local midnight of the month's 1st
    QDateTime selectedDay; // local midnight
    CalendarDayIndex byDay;
    QList<CalendarRef> calendars;
    std::optional<QString> defaultCalendarId;
    QStringList visibleCalendarIds;
    CalendarView view = CalendarView::month;
    std::optional<QString> statusFilter;

    // The day's occurrences (its time of day ignored); with a filter, those of that exact
    // status and every cancelled one, in stored order.
    QList<CalendarOccurrence> forDay(const QDate &day) const;
    QList<CalendarOccurrence> forDay(const QDateTime &day) const { return forDay(day.date()); }

    CalendarLoaded copyWith(std::optional<QDateTime> selectedDay = std::nullopt,
                            std::optional<CalendarView> view = std::nullopt,
                            FilterChange statusFilter = KeepFilter{}) const;

    bool operator==(const CalendarLoaded &) const = default;
};

using CalendarState = std::variant<CalendarLoading, CalendarError, CalendarLoaded>;
