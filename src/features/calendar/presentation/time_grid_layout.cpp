/*
 * Turns dates and occurrences into days, cascade depths and pixel positions, at one pixel a
 * minute. layoutDay settles the vertical place without knowing the column's width; blockRect adds
 * the horizontal part, so a resize needs only blockRect again.
 */
#include "features/calendar/presentation/time_grid_layout.h"
#include "kit/local_time_batch.h"

#include <algorithm>

namespace TimeGrid {

QList<QDate> visibleDays(const QDate &day, int count)
{
    if (count <= 1)
        return {day};
    // Monday is day 1, so a Thursday (4) goes back 3 days.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days.append(monday.addDays(i));
    return days;
}

QList<Block> layoutDay(const QList<CalendarOccurrence> &timed)
{
    QList<Block> blocks;
    std::optional<QDateTime> latestEnd;
    int previousDepth = 0;
    for (const CalendarOccurrence &o : timed) {
        Block block;
        block.occurrence = o;
        // Needs the list sorted by start. Depth returns to 0 only once everything earlier has
        // ended: 9:00–12:00, 10:00–11:00 and 11:30–12:30 get 0, 1 and 2.
        block.depth = !latestEnd || o.startAt >= *latestEnd ? 0 : previousDepth + 1;
        previousDepth = block.depth;
        latestEnd = latestEnd ? std::max(*latestEnd, o.endAt) : o.endAt;
        const QTime start = kit::localTime(o.startAt).time();
        block.top = start.hour() * kHourHeight + start.minute();
        const qint64 minutes = o.startAt.secsTo(o.endAt) / 60;
        block.height = int(std::clamp<qint64>(minutes, kMinBlockHeight, kDayHeight));
        blocks.append(block);
    }
    return blocks;
}

QRect blockRect(const Block &block, int columnWidth)
{
    int left = kLeftInset + kCascadeStep * block.depth;
    // Depth 3 in a column 40 wide asks for 44 but is held at 18, which leaves the minimum width of
    // 16.
    left = std::max(0, std::min(left, columnWidth - kRightInset - kMinBlockWidth));
    const int width = std::max(0, columnWidth - kRightInset - left);
    // Cut at midnight: three hours from 23:00 show as 60 pixels, not 180.
    const int height = std::min(block.height, kDayHeight - block.top);
    return QRect(left, block.top, width, std::max(0, height));
}

} // namespace TimeGrid
