// The dialog that creates a calendar with a name and a colour of a fixed palette.
#pragma once

#include <QCoroTask>
#include <QStringList>

class CalendarCubit;
class QWidget;

// "#RRGGBB" upper case, the first one chosen at first.
const QStringList &calendarPalette();

QCoro::Task<> showAddCalendarDialog(QWidget *context, CalendarCubit *cubit);
