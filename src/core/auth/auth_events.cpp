/*
 * Records the expiry before notifying, so a listener that takes the flag gets true.
 */
#include "core/auth/auth_events.h"

#include <utility>

void AuthEvents::sessionExpired()
{
    expired_ = true;
    notifyListeners();
}

bool AuthEvents::takeExpiredFlag()
{
    return std::exchange(expired_, false);
}

void AuthEvents::renewalPolicyDenied(const QString &error)
{
    Q_EMIT policyDenied(error);
}
