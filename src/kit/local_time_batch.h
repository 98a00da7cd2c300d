// Local wall-clock readings of many instants with one look at the system's zone.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kit {

// The local calendar date and time of an instant, as QDateTime::toLocalTime() gives them.
struct LocalReading {
    QDate date;
    QTime time;
};

// QDateTime::toLocalTime() has the C library look at the system's zone again before every
// conversion, which with TZ unset means checking the zone file each time: a few microseconds
// per instant, more than all the rest a list of dates costs. A batch looks once, when it is
// made, then reads each instant with the zone as it then stood; make one per list, not one for
// the program's life, so that a change of zone shows at the next list.
class LocalTimeBatch {
public:
    LocalTimeBatch();
    LocalReading read(const QDateTime &instant) const;
};

// The instant at the local offset in force then (the date and time toLocalTime() gives), for
// readers of dates one at a time (a parsed answer, a painted grid): the zone is looked at
// through a batch shared by the thread and renewed at most once a second. The result carries
// that fixed offset: read its date and time, compare it, format it; to step it by days across
// a change of offset, convert it with toLocalTime() first. A value already in local time comes
// back as it is (its offset is only known by looking at the zone, which is what this avoids).
QDateTime localTime(const QDateTime &instant);

} // namespace kit
