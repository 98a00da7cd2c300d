// The calendar service's read models as the client keeps them, and the six-week month grid
// that every calendar view shares.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct CalendarRef {
    QString id;
    kit::OutsideText name;
    bool isDefault = false;

    // "isDefault", else "default" (older servers); a "color" must be text or null and is
    // dropped. Throws JsonTypeError on a missing id or a wrong type.
    static CalendarRef fromJson(const QJsonObject &json);

    bool operator==(const CalendarRef &) const = default;
};

// One occurrence of an event, already expanded by the server; times are local.
struct CalendarOccurrence {
    QString eventId;
    kit::OutsideText title;
    QDateTime startAt;
    QDateTime endAt;
    std::optional<kit::OutsideText> location;
    bool allDay = false;
    std::optional<QString> status;

    bool isCancelled() const;

    // Throws JsonTypeError on a missing id, a wrong type or a date that cannot be read.
    static CalendarOccurrence fromJson(const QJsonObject &json);

    bool operator==(const CalendarOccurrence &) const = default;
};

// The grid of an anchor's month: local midnight of the Monday on or before the 1st, and
// the local midnight 42 days later (exclusive). Only the anchor's year and month count.
std::pair<QDateTime, QDateTime> monthGridRange(const QDateTime &anchor);
std::pair<QDateTime, QDateTime> monthGridRange(const QDate &anchor);

// The 42 days of the grid, each at its own local midnight: the days are counted in
// calendar days, so a clock change inside the grid moves none of them off midnight.
QList<QDateTime> monthGridDays(const QDateTime &anchor);
QList<QDateTime> monthGridDays(const QDate &anchor);
// The same 42 days as dates, for views that only show them.
QList<QDate> monthGridDates(const QDate &anchor);

// Local midnight of a date.
QDateTime localMidnight(const QDate &day);
