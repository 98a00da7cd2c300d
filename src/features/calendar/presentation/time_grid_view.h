// One, five or seven days side by side over 24 hours: a header of days, a strip of all-day
// events when there are any, and the hour area where each timed event is a block. Each day's
// header and each event is a control of its own; the header and the strip divide the same
// width as the hour area (its width less the scroll bar), so their columns line up.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "features/calendar/presentation/time_grid_layout.h"
#include "l10n/app_l10n.h"

#include <QWidget>

class CalendarToday;
class QScrollArea;
class TimeGridBlock;
class TimeGridHead;
class TimeGridHeadCell;
class TimeGridHours;

class TimeGridView : public QWidget {
    Q_OBJECT
public:
    explicit TimeGridView(QWidget *parent = nullptr);

    void setTexts(const AppL10n &texts);
    // Shows `count` days around the loaded state's selected day.
    void setState(const CalendarLoaded &loaded, int count);
    // Back to 07:00 at the top (after a reload, or when the grid shows again).
    void resetScroll();
    int scrollOffset() const;

    const QList<QDate> &days() const { return days_; }
    bool hasAllDayStrip() const;
    bool isCompact() const;
    // The width the day columns share: the hour area's, less the hour labels.
    int columnsWidth() const;
    // The header of a shown day ("timeGridHead-Y-M-D"), null when not shown.
    TimeGridHeadCell *headCell(const QDate &day) const;
    // The block of an event ("timeGridEvent-<id>", in the hour area or the all-day strip),
    // null when not shown.
    TimeGridBlock *eventBlock(const QString &eventId) const;
    // The block of an event in its day column, as laid out (x from the column's left edge).
    std::optional<TimeGrid::Block> block(const QString &eventId) const;

Q_SIGNALS:
    void eventActivated(const CalendarOccurrence &occurrence);
    void daySelected(const QDate &day);

private:
    friend class TimeGridHead;
    friend class TimeGridHours;

    void refresh();
    void fillHead();
    void fillHours();
    TimeGridBlock *takeBlock(QList<TimeGridBlock *> &pool, int &used, bool dense, QWidget *parent);
    int columnLeft(int index) const;
    int columnWidth() const;

    AppL10n texts_;
    CalendarToday *today_ = nullptr;
    QList<QDate> days_;
    QList<QList<CalendarOccurrence>> allDay_;
    QList<QList<TimeGrid::Block>> blocks_;
    TimeGridHead *head_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    TimeGridHours *hours_ = nullptr;
    QList<TimeGridHeadCell *> headCells_;
    QList<TimeGridBlock *> stripBlocks_;
    QList<TimeGridBlock *> hourBlocks_;
};
