// The texts of one message row, apart from the painting so they can be checked with a fixed
// clock: who it is from (or to), its subject, its date and whether it carries marks.
#pragma once

#include "features/messages/domain/message_summary.h"

#include <QDateTime>
#include <QString>

class AppL10n;

namespace messagetile {

// The sender, or the recipients in a sent-style list; drafts show their draft label first.
QString correspondent(const MessageSummary &message, bool sentStyle, const AppL10n &l10n);
QString subject(const MessageSummary &message, const AppL10n &l10n);
// A category as the list's chips and the reading pane's show it: one line, without bidi
// controls, capped.
QString category(const kit::OutsideText &category);
// Days are counted between local calendar dates, so a daylight-saving change never turns a
// day's count into a time (or the reverse). A pinned row says "Yesterday" where a row of the
// dated section shows the time, its group header already saying the day.
QString dateText(const MessageSummary &message, bool mainSection, const QDateTime &now, const AppL10n &l10n);
// Categories, a high or low importance, a follow-up, a flag or a pin.
bool hasMarks(const MessageSummary &message);
bool isHighImportance(const MessageSummary &message);
bool isLowImportance(const MessageSummary &message);
// "05/03 à 09:07" in local time, in every language.
QString offlineTime(const QDateTime &at);

} // namespace messagetile
