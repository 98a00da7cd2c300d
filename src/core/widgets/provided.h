// What a view provides to the views below it: an object it owns as a direct child is found
// by every descendant, the nearest provider winning (as a holder provided at the root
// reaches every page).
#pragma once

#include <QObject>

// Matched by the C++ type, not the meta-object: several state holders carry no Q_OBJECT of
// their own, and a qobject_cast would take any other holder for them.
// A child that provides an object it shares rather than owns (a holder kept by a shared
// pointer cannot also be a child).
class ProvidesShared {
public:
    virtual ~ProvidesShared() = default;
    virtual QObject *sharedObject() const = 0;
};

template<class T>
T *provided(const QObject *from)
{
    for (const QObject *o = from; o; o = o->parent())
        for (QObject *child : o->children()) {
            if (T *found = dynamic_cast<T *>(child))
                return found;
            if (const auto *holder = dynamic_cast<const ProvidesShared *>(child))
                if (T *found = dynamic_cast<T *>(holder->sharedObject()))
                    return found;
        }
    return nullptr;
}
