// The session-expiry notifier: tells the router and the realtime service that the server
// ended the session, and keeps a flag the login screen takes once to say so. It also tells
// the session holder when a renewal met the organisation's access-policy refusal.
#pragma once

#include "kit/change_notifier.h"

class AuthEvents : public kit::ChangeNotifier {
    Q_OBJECT
public:
    using kit::ChangeNotifier::ChangeNotifier;

    // Sets the expired flag and notifies every listener.
    void sessionExpired();
    // The flag's value; clears it.
    bool takeExpiredFlag();
    // A renewal was refused by the access policy (`error` is its code); the tokens stay.
    void renewalPolicyDenied(const QString &error);

Q_SIGNALS:
    void policyDenied(const QString &error);

private:
    bool expired_ = false;
};
