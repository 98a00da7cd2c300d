// The month view's six weeks, Monday first, under a row of weekday names: each day a cell of
// its own (MonthDayCell) with its quick-add and its first two events as chips. The cells are
// one stop of the Tab chain (the selected day, else the month's 1st); the arrow keys move
// between them. Today is read again at midnight.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "l10n/app_l10n.h"

#include <QHash>
#include <QWidget>

class CalendarToday;
class MonthDayCell;

class MonthGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 22;
    static constexpr int kChipHeight = 22;
    static constexpr int kNarrowBelow = 90;

    explicit MonthGridView(QWidget *parent = nullptr);

    void setState(const CalendarLoaded &loaded);

    // The day label a cell shows: "Mar 1" on the grid's first cell and on each 1st unless the
    // cell is narrow, else two digits.
    QString dayLabel(int index) const;
    // The occurrences a day shows as chips and the count of the others.
    QList<CalendarOccurrence> chips(const QDate &day) const;
    int hiddenCount(const QDate &day) const;
    // "9:05 " for a timed occurrence, "" for an all-day one.
    static QString timePrefix(const CalendarOccurrence &occurrence);
    static bool isTentative(const CalendarOccurrence &occurrence);
    // The cell of a shown day ("calendarDay-Y-M-D"), null when not shown.
    MonthDayCell *cell(const QDate &day) const;
    QDate today() const;

Q_SIGNALS:
    void daySelected(const QDate &day);
    void quickAdd(const QDate &day);
    void eventActivated(const CalendarOccurrence &occurrence);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void place();
    void stepFocus(MonthDayCell *from, int days);

    AppL10n texts_;
    CalendarToday *today_ = nullptr;
    QList<MonthDayCell *> cells_;
    QList<QDate> days_;
    int month_ = 0;
    QDate selected_;
    QHash<QDate, QList<CalendarOccurrence>> byDay_;
};
