// The dialogs the message list asks values with: a yes/no confirmation, the snooze moment
// and a message's categories. Each returns what was chosen and the caller acts, except that the
// categories' dialog stores them itself, keeping what was typed until the server takes it.
#pragma once

#include "core/error/app_error.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <functional>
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
// Stores the chosen categories: nothing when stored, else why not.
// Left as shown, the field gives back the server's categories exactly as they came; a list the
// person typed is taken as typed.
using CategoriesSave = std::function<QCoro::Task<std::optional<AppError>>(QList<kit::OutsideText> categories)>;
// The new categories (possibly none) once `save` has stored them, or nothing when the dialog
// was given up. It stays, holding what was typed, until then; a refusal is said in it.
QCoro::Task<std::optional<QList<kit::OutsideText>>> editCategories(QWidget *context,
                                                                   QList<kit::OutsideText> categories,
                                                                   CategoriesSave save);
// True only for the confirming button.
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString body, QString confirmText,
                                QString confirmKey, bool destructive);
