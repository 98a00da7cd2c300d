// The iCalendar file the calendar exports (RFC 5545, published, one VEVENT per occurrence
// given). The client writes iCalendar and never reads it.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Ics {

// The whole file: CR LF line ends and a final CR LF, lines folded at 75 octets.
QString encode(const QList<CalendarOccurrence> &occurrences, const QDateTime &now);

// One logical line folded: at most 75 UTF-8 octets per physical line, a continuation line
// starting with one space, never cutting inside a character. Lines joined by CR LF, no
// final CR LF.
QString fold(const QString &line);

} // namespace Ics
