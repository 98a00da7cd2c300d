// One event of the time grid ("timeGridEvent-<id>"): the tinted or container box with its
// thick left edge, the title (struck through when cancelled) and, unless dense, the times.
// A click, Space or Enter opens the event.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QAbstractButton>

class TimeGridBlock : public QAbstractButton {
    Q_OBJECT
public:
    // Dense: the all-day strip's form, one line of title and no times.
    TimeGridBlock(bool dense, QWidget *parent = nullptr);

    void setOccurrence(const CalendarOccurrence &occurrence);
    const CalendarOccurrence &occurrence() const { return occurrence_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool dense_;
    CalendarOccurrence occurrence_;
    // The title as shown: cleaned and capped once, so that a huge one costs no more per paint
    // (its lines are measured character by character) than a long one.
    QString shownTitle_;
};
