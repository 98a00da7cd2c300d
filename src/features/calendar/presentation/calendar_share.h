// The calendar ribbon's export of the loaded month as an iCalendar file, and its help.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QWidget;

inline const QString kCalendarExportFileName = QStringLiteral("rezadazed-calendrier.ics");

// The loaded occurrences in day order, each event once (a repeating event with the times of
// its first occurrence met).
QList<CalendarOccurrence> occurrencesToExport(const CalendarLoaded *loaded);

// Writes the file into the hand-off folder, off the UI thread, and reports the outcome in a
// notice; completes with the notice's text. `loaded` is read before the first wait only.
QCoro::Task<QString> partagerCalendrier(QWidget *context, const CalendarLoaded *loaded);

// "“file” was saved to folder." or, without a folder to name, "“file” was saved.".
QString remiseDecrite(const AppL10n &texts, const QString &folder);

// The help in a dialog over the window (Escape or a click beside it closes it); completes when
// it closes.
QCoro::Task<> showCalendarHelp(QWidget *context);
