#include "features/calendar/application/calendar_state.h"
#include "kit/local_time_batch.h"

#include <algorithm>

CalendarDayIndex CalendarDayIndex::of(const QList<CalendarOccurrence> &occurrences)
{
    CalendarDayIndex index;
    for (const CalendarOccurrence &occurrence : occurrences) {
        const QDate day = kit::localTime(occurrence.startAt).date();
        auto found = index.byDay_.find(day);
        if (found == index.byDay_.end()) {
            index.days_.append(day);
            found = index.byDay_.insert(day, {});
        }
        found->append(occurrence);
    }
    for (QList<CalendarOccurrence> &list : index.byDay_) {
        std::stable_sort(list.begin(), list.end(),
                         [](const CalendarOccurrence &a, const CalendarOccurrence &b) {
                             if (a.allDay != b.allDay)
                                 return a.allDay;
                             return a.startAt < b.startAt;
                         });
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
    if (const auto *filter = std::get_if<std::optional<QString>>(&newFilter))
        copy.statusFilter = *filter;
    return copy;
}
