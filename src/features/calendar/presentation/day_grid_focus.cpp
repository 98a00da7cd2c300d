/*
 * Turns arrow keys into day offsets in rows of seven, picks the grid's Tab stop and moves it
 * between day widgets.
 */
#include "features/calendar/presentation/day_grid_focus.h"

#include <QWidget>

#include <algorithm>

int dayGridStep(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Up:
        return -7;
    case Qt::Key_Down:
        return 7;
    default:
        return 0;
    }
}

int dayGridTabStop(const QList<QDate> &days, const QDate &selected, int month)
{
    const int stop = int(days.indexOf(selected));
    if (stop >= 0)
        return stop;
    // A missing 1st gives -1, raised to 0; an empty list also gives 0, so check for days before
    // indexing.
    return std::max(0, int(days.indexOf(QDate(selected.year(), month, 1))));
}

void passDayGridFocus(QWidget *from, QWidget *to)
{
    // ClickFocus takes the old day out of the Tab chain while a click can still focus it.
    to->setFocusPolicy(Qt::StrongFocus);
    to->setFocus(Qt::TabFocusReason);
    from->setFocusPolicy(Qt::ClickFocus);
}
