// Dates written in a message's text (French, with English month names too), resolved
// against the current moment so the reading view can offer them as calendar events.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct DetectedDate {
    QDateTime date; // local time; midnight when no time was written
    bool hasTime = false;
    int start = 0; // UTF-16 positions in the given text, end exclusive
    int end = 0;
    QString text; // as written in the given text

    // With a time: before `now`. Without one: before the local midnight that starts `now`'s
    // day, so a date-only today is not past.
    bool isPast(const QDateTime &now) const;
    // Against the process clock.
    bool isPast() const;

    bool operator==(const DetectedDate &) const = default;
};

// Sorted by start, never overlapping. `now` decides the year of a date written without one
// and the day of relative words and weekdays.
QList<DetectedDate> detectDates(const QString &text, const QDateTime &now);
// Against the process clock.
QList<DetectedDate> detectDates(const QString &text);
