// What a view provides to the views below it: an object it owns as a direct child is found
// by every descendant, the nearest provider winning (as a holder provided at the root
// reaches every page).
#pragma once

#include <QObject>

template<class T>
T *provided(const QObject *from)
{
    for (const QObject *o = from; o; o = o->parent())
        if (T *found = o->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
            return found;
    return nullptr;
}
