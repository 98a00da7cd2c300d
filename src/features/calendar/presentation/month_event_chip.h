// One event of a month cell ("calendarEvent-<id>"): a tinted chip with a solid marker, or for
// a tentative event the container colour, a striped marker and a dashed outline; the start
// time before the title, the title struck through when cancelled. A click, Space or Enter
// opens the event.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QAbstractButton>

class MonthEventChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;

    explicit MonthEventChip(QWidget *parent = nullptr);

    void setOccurrence(const CalendarOccurrence &occurrence);
    const CalendarOccurrence &occurrence() const { return occurrence_; }

    // "9:05 " for a timed occurrence, "" for an all-day one.
    static QString timePrefix(const CalendarOccurrence &occurrence);
    // "TENTATIVE" exactly: case counts.
    static bool isTentative(const CalendarOccurrence &occurrence);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CalendarOccurrence occurrence_;
    // The title as shown: cleaned and capped once, so that a huge one costs no more per paint
    // than a long one.
    QString shownTitle_;
};
