// vCard 3.0 text to and from contacts: the subset that maps onto a Contact. Writes no line
// folding, reads folded lines; reading never fails (what does not fit is skipped).
#pragma once

#include "features/account/domain/contact.h"

#include <QList>
#include <QString>

namespace VCard {

QString encode(const Contact &contact);
QString encodeAll(const QList<Contact> &contacts);
QList<Contact> decode(const QString &text);

} // namespace VCard
