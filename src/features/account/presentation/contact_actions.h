// The contacts ribbon's commands that do more than call the holder: file under a category,
// export the listed cards, share one card, import a file, call, chat. Each answers a status
// text for a notice (empty: nothing to report) and never throws.
#pragma once

#include "features/account/domain/contact.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ContactsCubit;
class QWidget;

namespace contact_actions {

// The largest vCard file read for an import (its cards are created one request each).
constexpr qint64 kMaxImportBytes = 8 * 1024 * 1024;

QCoro::Task<QString> categorise(QWidget *context, ContactsCubit *cubit, Contact contact);
QString exportAll(const QList<Contact> &contacts, const AppL10n &texts);
QString shareVCard(const Contact &contact, const AppL10n &texts);
// Picks a vCard file with the process's file picker, reads it off the UI thread and creates
// its cards; `started` runs once a file is chosen and read, before the first request.
QCoro::Task<QString> importFile(QWidget *context, ContactsCubit *cubit, std::function<void()> started = {});
QCoro::Task<QString> call(Contact contact, AppL10n texts);
QCoro::Task<QString> openConversation(Contact contact);

// A file-name-safe form of a label: each run outside [A-Za-z0-9._-] becomes "_"; empty gives
// "contact".
QString safeFileName(const QString &label);
// "tel:" and the number with everything but digits and "+" left out.
QString telLink(const QString &number);

} // namespace contact_actions
