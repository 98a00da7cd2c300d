// The geometry of the time grid, apart from painting: which days show, and where each timed
// event of a day column goes.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QDate>
#include <QList>
#include <QRect>

namespace TimeGrid {

constexpr int kHourHeight = 60;
constexpr int kDayHeight = 24 * kHourHeight;
constexpr int kLabelWidth = 56;
constexpr int kCascadeStep = 14;
constexpr int kLeftInset = 2;
constexpr int kRightInset = 6;
constexpr int kMinBlockHeight = 28;
constexpr int kCompactBelow = 60;
constexpr int kInitialScroll = 420;
// A block pushed right by many overlaps keeps this much width inside its column.
constexpr int kMinBlockWidth = 16;

// One day, or `count` days from the Monday of the day's week, each a calendar day.
QList<QDate> visibleDays(const QDate &day, int count);

struct Block {
    CalendarOccurrence occurrence;
    int depth = 0;
    int top = 0;
    int height = 0;
};

// The timed occurrences of one day in list order, with their cascade depth, top and height.
QList<Block> layoutDay(const QList<CalendarOccurrence> &timed);

// The block's rectangle inside a day column (x from the column's left edge).
QRect blockRect(const Block &block, int columnWidth);

} // namespace TimeGrid
