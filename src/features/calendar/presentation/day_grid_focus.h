// The keyboard of a grid of days (the month grid, the mini month): the days are one stop of
// the Tab chain, and the arrow keys move the focus by a day or a week.
#pragma once

#include <QDate>
#include <QList>

class QWidget;

// How many days an arrow key moves the focus (a week up or down); 0 for any other key.
int dayGridStep(int key);
// The one day of the Tab chain among `days`: the selected day when shown, else the 1st of
// `month` (in the selected day's year), else the first day.
int dayGridTabStop(const QList<QDate> &days, const QDate &selected, int month);
// Hands the Tab stop and the focus from one day to another.
void passDayGridFocus(QWidget *from, QWidget *to);
