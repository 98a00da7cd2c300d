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

// What a file holds: its contacts, and how many of its cards are broken: begun and never ended
// (the file cut short, or another card begun inside). A whole card without an address is
// skipped without being counted, as it holds nothing a contact can be made of.
struct Cards {
    QList<Contact> contacts;
    int unreadable = 0;
};
Cards read(const QString &text);

} // namespace VCard
