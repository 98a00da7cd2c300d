// The application's payload-less refresh signal: whoever learns that the server's mail
// changed calls notifyListeners(), and every open message list reloads silently.
#pragma once

#include "kit/change_notifier.h"

class MailRefreshBus : public kit::ChangeNotifier {
    Q_OBJECT
public:
    using kit::ChangeNotifier::ChangeNotifier;

    // This client put mail into the mailboxes in a way no realtime event announces (an
    // import): the mail window, shown or kept, reads its lists and its folders' counts again.
    void notifyMailboxesChanged() { Q_EMIT mailboxesChanged(); }

Q_SIGNALS:
    void mailboxesChanged();
};
