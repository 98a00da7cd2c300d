// One occurrence shown from a grid: its day and times, where, and the commands to delete the
// event (its whole series) or to edit it.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QCoroTask>

class CalendarCubit;
class QWidget;

QCoro::Task<> showEventDetailDialog(QWidget *context, CalendarCubit *cubit, CalendarOccurrence occurrence);

// "dd/MM/yyyy · HH:mm – HH:mm", or the all-day text after the date.
QString eventDetailWhen(const CalendarOccurrence &occurrence, const QString &allDayText);
