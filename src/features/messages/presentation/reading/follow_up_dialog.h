// The follow-up choice of an opened message (preset moments, a chosen day and hour, or
// removal) and the day-then-hour picker behind every "Choose a date…" of the reading pane.
#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <optional>

class QWidget;

enum class FollowUpPreset { today, tomorrow, thisWeek, nextWeek };

// The preset's moment from `now` (local time). Days are exact 24-hour steps; "today" and
// "this week" may already be past, and are kept as they are.
QDateTime followUpMoment(FollowUpPreset preset, const QDateTime &now);

enum class FollowUpAction { at, clear, custom };
struct FollowUpResult {
    std::optional<QDateTime> date;
    FollowUpAction action = FollowUpAction::at;
};

// Nothing when dismissed. "Remove follow-up" is offered only when `hasFollowUp`.
QCoro::Task<std::optional<FollowUpResult>> showFollowUpDialog(QWidget *context, bool hasFollowUp);

// A day between `now` and now + 365 days (first shown: `initialDay`), then an hour (08:00
// first; a dismissed hour picker counts as 08:00). Nothing when the day picker is dismissed,
// the caller went away, or the moment is not after the time of the choice.
QCoro::Task<std::optional<QDateTime>> pickReadingMoment(QWidget *context, QDate initialDay);
