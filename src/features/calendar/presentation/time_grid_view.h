// One, five or seven days side by side over 24 hours: a header of days, a strip of all-day
// events when there are any, and the hour area where each timed event is a block. Each part
// is painted by one widget and hit-tested; no widget per day or event.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "features/calendar/presentation/time_grid_layout.h"
#include "l10n/app_l10n.h"

#include <QWidget>

class QScrollArea;
class TimeGridHead;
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
    // Where things are, in this widget's coordinates (empty when not shown): a day's header
    // ("timeGridHead-Y-M-D") and an event's block ("timeGridEvent-<id>", in the hour area or
    // the all-day strip), for tests and accessibility.
    QRect headRect(const QDate &day) const;
    QRect eventRect(const QString &eventId) const;
    // The block of an event in its day column, as laid out (x from the column's left edge).
    std::optional<TimeGrid::Block> block(const QString &eventId) const;

Q_SIGNALS:
    void eventActivated(const CalendarOccurrence &occurrence);
    void daySelected(const QDate &day);

private:
    friend class TimeGridHead;
    friend class TimeGridHours;

    int columnLeft(int index, int totalWidth) const;
    int columnWidth(int totalWidth) const;

    AppL10n texts_;
    QList<QDate> days_;
    QList<QList<CalendarOccurrence>> allDay_;
    QList<QList<TimeGrid::Block>> blocks_;
    QDate today_;
    TimeGridHead *head_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    TimeGridHours *hours_ = nullptr;
};
