// The day and time pickers of the calendar dialogs: a month calendar or a time field in a
// small in-window dialog (the shared date and time prompts), completing with nothing when
// dismissed.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QTime>

#include <optional>

class QWidget;

QCoro::Task<std::optional<QDate>> pickCalendarDay(QWidget *context, QDate current, QDate first, QDate last);
QCoro::Task<std::optional<QTime>> pickCalendarTime(QWidget *context, QTime current);
