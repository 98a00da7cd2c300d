// One day of the month grid ("calendarDay-Y-M-D"): its label (the month's abbreviation on the
// grid's first cell and on each 1st, unless narrow), the quick-add on today and on the
// selected day, the first two events as chips and a count of the others. A click outside
// its buttons, Space or Enter selects the day; the arrow keys ask the grid to move the focus.
#pragma once

#include "features/calendar/domain/calendar_models.h"
#include "l10n/app_l10n.h"

#include <QDate>
#include <QWidget>

class MonthEventChip;
class MonthQuickAdd;

class MonthDayCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPad = 4;
    static constexpr int kLabelHeight = 26;
    static constexpr int kNarrowBelow = 90;

    struct Day {
        QDate date;
        bool firstCell = false;
        bool inMonth = true;
        bool today = false;
        bool selected = false;
        QList<CalendarOccurrence> occurrences;
    };

    explicit MonthDayCell(QWidget *parent = nullptr);

    void setDay(Day day, const AppL10n &texts);
    const Day &day() const { return day_; }
    // The label as shown at the cell's current width.
    QString label() const;
    bool isNarrow() const;
    int hiddenCount() const;
    MonthQuickAdd *quickAdd() const { return quickAdd_; }
    QList<MonthEventChip *> shownChips() const;

Q_SIGNALS:
    void selectRequested(const QDate &day);
    void quickAddRequested(const QDate &day);
    void eventRequested(const CalendarOccurrence &occurrence);
    void stepFocus(int days);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();
    bool showsMonthLabel() const { return day_.firstCell || day_.date.day() == 1; }

    Day day_;
    AppL10n texts_;
    MonthQuickAdd *quickAdd_ = nullptr;
    QList<MonthEventChip *> chips_;
};
