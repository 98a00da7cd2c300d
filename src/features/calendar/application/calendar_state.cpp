/*
 * Groups a flat list of occurrences into one sorted list per local day and answers the views from
 * that grouping. The index is built whole by CalendarDayIndex::of; forDay then reads one day's
 * list and applies the state's status filter at each call, so a new filter needs no new index.
 * copyWith returns a changed copy and leaves the state it is called on as it was.
 */
#include "features/calendar/application/calendar_state.h"
#include "kit/local_time_batch.h"

#include <algorithm>
#include <limits>

namespace {

// A value held in the zone's local time is its own local reading; any other goes through the
// shared conversion.
QDate localDay(const QDateTime &at)
{
    return at.timeSpec() == Qt::LocalTime ? at.date() : kit::localTime(at).date();
}

} // namespace

CalendarDayIndex CalendarDayIndex::of(const QList<CalendarOccurrence> &occurrences)
{
    // Asking a local value for its instant has the C library look at the zone file again: each
    // start is read once here rather than at every comparison of the sort.
    struct Keyed {
        bool allDay;
        qint64 start;
        qsizetype at;
    };
    CalendarDayIndex index;
    QHash<QDate, QList<Keyed>> keyed;
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const CalendarOccurrence &occurrence = occurrences.at(i);
        const QDate day = localDay(occurrence.startAt);
        auto found = keyed.find(day);
        if (found == keyed.end()) {
            // The hash keeps no order, so a day is noted the first time it turns up: starts on the
            // 3rd, the 1st and the 3rd again give days_ = 3rd, 1st.
            index.days_.append(day);
            found = keyed.insert(day, {});
        }
        // An invalid start has no instant to read; the smallest key puts it ahead of the dated
        // ones in its group, all-day or timed.
        found->append({occurrence.allDay,
                       occurrence.startAt.isValid() ? occurrence.startAt.toMSecsSinceEpoch()
                                                    : std::numeric_limits<qint64>::min(),
                       i});
    }
    index.byDay_.reserve(keyed.size());
    for (auto it = keyed.begin(); it != keyed.end(); ++it) {
        QList<Keyed> &list = it.value();
        // Stable, so occurrences with the same allDay and start keep their order from the input.
        std::stable_sort(list.begin(), list.end(), [](const Keyed &a, const Keyed &b) {
            if (a.allDay != b.allDay)
                return a.allDay;
            return a.start < b.start;
        });
        QList<CalendarOccurrence> sorted;
        sorted.reserve(list.size());
        for (const Keyed &k : list)
            sorted.append(occurrences.at(k.at));
        index.byDay_.insert(it.key(), std::move(sorted));
    }
    return index;
}

CalendarDayIndex indexByDay(const QList<CalendarOccurrence> &occurrences)
{
    return CalendarDayIndex::of(occurrences);
}

QList<CalendarOccurrence> CalendarLoaded::forDay(const QDate &day) const
{
    const QList<CalendarOccurrence> all = byDay.at(day);
    if (!statusFilter)
        return all;
    QList<CalendarOccurrence> kept;
    for (const CalendarOccurrence &occurrence : all) {
        // The filter compares exactly while isCancelled ignores case: under "CONFIRMED", a
        // "cancelled" occurrence stays and a "confirmed" one goes.
        if (occurrence.status == *statusFilter || occurrence.isCancelled())
            kept.append(occurrence);
    }
    return kept;
}

CalendarLoaded CalendarLoaded::copyWith(std::optional<QDateTime> newSelectedDay,
                                        std::optional<CalendarView> newView, FilterChange newFilter) const
{
    CalendarLoaded copy = *this;
    if (newSelectedDay)
        copy.selectedDay = *newSelectedDay;
    if (newView)
        copy.view = *newView;
    // KeepFilter makes get_if return null and the filter stays; a held nullopt gives a valid
    // pointer to an empty optional, whose assignment clears it.
    if (const auto *filter = std::get_if<std::optional<QString>>(&newFilter))
        copy.statusFilter = *filter;
    return copy;
}
