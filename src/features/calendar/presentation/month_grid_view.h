// The month view's six weeks, Monday first, painted by one widget: each day cell with its
// label, the first two events as chips and a count of the others; cells, chips and the
// quick-add buttons are hit-tested.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "l10n/app_l10n.h"

#include <QHash>
#include <QWidget>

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
    // Titles of the chips a day shows and the count of the others.
    QList<CalendarOccurrence> chips(const QDate &day) const;
    int hiddenCount(const QDate &day) const;
    // "9:05 " for a timed occurrence, "" for an all-day one.
    static QString timePrefix(const CalendarOccurrence &occurrence);
    static bool isTentative(const CalendarOccurrence &occurrence);

    // Where things are ("calendarDay-Y-M-D", "calendarQuickAdd-Y-M-D", "calendarEvent-<id>", the
    // first chip of that event).
    QRect dayRect(const QDate &day) const;
    QRect quickAddRect(const QDate &day) const;
    QRect chipRect(const QString &eventId) const;

Q_SIGNALS:
    void daySelected(const QDate &day);
    void quickAdd(const QDate &day);
    void eventActivated(const CalendarOccurrence &occurrence);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect cellRect(int index) const;
    QRect chipRectAt(int index, int chip) const;
    bool isNarrow() const;
    bool showsQuickAdd(const QDate &day) const;

    AppL10n texts_;
    QList<QDate> days_;
    int month_ = 0;
    QDate selected_;
    QDate today_;
    QHash<QDate, QList<CalendarOccurrence>> byDay_;
};
