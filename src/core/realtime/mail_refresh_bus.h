// The application's payload-less refresh signal: whoever learns that the server's mail
// changed calls notifyListeners(), and every open message list reloads silently.
#pragma once

#include "kit/change_notifier.h"

class MailRefreshBus : public kit::ChangeNotifier {
    Q_OBJECT
public:
    using kit::ChangeNotifier::ChangeNotifier;
};
