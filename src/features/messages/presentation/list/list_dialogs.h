// The dialogs the message list asks values with: a yes/no confirmation, the snooze moment
// and a message's categories. Each only returns what was chosen; the caller acts.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <optional>

class QWidget;

// The snooze choices' moment from `now` (local time): "later", "tomorrow", "weekend",
// "nextweek"; nothing for any other id. Steps of a day are exact 24 hours, so across a
// daylight-saving change the hour moves with the clock.
std::optional<QDateTime> snoozeMoment(const QString &choice, const QDateTime &now);
// A picked day at the picked time (08:00 when the time picker was dismissed); nothing when
// that moment is not after `now`.
std::optional<QDateTime> customSnoozeMoment(const QDate &day, const std::optional<QTime> &time,
                                            const QDateTime &now);
// The field's text split on commas, trimmed, blanks dropped; order and repeats kept.
QStringList parseCategories(const QString &text);

// Until when to snooze, or nothing when dismissed or abandoned.
QCoro::Task<std::optional<QDateTime>> showSnoozeDialog(QWidget *context);
// The new categories (possibly none), or nothing when cancelled.
QCoro::Task<std::optional<QStringList>> editCategories(QWidget *context, QStringList categories);
// True only for the confirming button.
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString body, QString confirmText,
                                QString confirmKey, bool destructive);
