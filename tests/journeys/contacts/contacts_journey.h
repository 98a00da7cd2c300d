// What the contacts journeys share: the contacts list shown in the window and its cards.
#pragma once

#include "features/account/presentation/contacts_list_view.h"
#include "support/journey_harness.h"

namespace contacts_journey {

inline ContactsListView *contactsList()
{
    return JourneyHarness::find<ContactsListView>(QStringLiteral("contactsList"));
}

// The list's row holding the card with `address`, or -1.
inline int rowOfAddress(const QString &address)
{
    ContactsListView *list = contactsList();
    if (!list)
        return -1;
    const QList<Contact> &cards = list->contactsModel()->contacts();
    for (int i = 0; i < cards.size(); ++i)
        if (cards.at(i).addressToWrite() == address)
            return i;
    return -1;
}

} // namespace contacts_journey
