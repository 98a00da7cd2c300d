// The contacts ribbon's commands that do more than call the holder: file under a category,
// export the listed cards, share one card, import a file, call, chat. Each answers a status
// text for a notice (empty: nothing to report) and never throws.
#pragma once

#include "features/account/domain/contact.h"
#include "l10n/app_l10n.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ContactsCubit;
class QWidget;

namespace contact_actions {

// Picks one vCard file and answers its bytes; nothing when the user chose none.
using FilePicker = std::function<QCoro::Task<std::optional<QByteArray>>(QWidget *context)>;
// The file dialog of the desktop (Qt's own, so that it can be typed into).
FilePicker desktopFilePicker();

QCoro::Task<QString> categorise(QWidget *context, ContactsCubit *cubit, Contact contact);
QString exportAll(const QList<Contact> &contacts, const AppL10n &texts);
QString shareVCard(const Contact &contact, const AppL10n &texts);
QCoro::Task<QString> importFile(QWidget *context, ContactsCubit *cubit, FilePicker pick = desktopFilePicker());
QCoro::Task<QString> call(Contact contact, AppL10n texts);
QCoro::Task<QString> openConversation(Contact contact);

// A file-name-safe form of a label: each run outside [A-Za-z0-9._-] becomes "_"; empty gives
// "contact".
QString safeFileName(const QString &label);
// "tel:" and the number with everything but digits and "+" left out.
QString telLink(const QString &number);

} // namespace contact_actions
