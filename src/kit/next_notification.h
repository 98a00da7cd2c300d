// Waiting in a coroutine for a notifier's next notification. A notifier can notify twice before
// the event loop runs again; a plain queued wait on its signal would then be resumed a second
// time, after its coroutine went on or ended, on freed memory. This wait is resumed once.
#pragma once

#include <QCoroTask>

namespace kit {

class ChangeNotifier;

QCoro::Task<> nextNotification(ChangeNotifier *notifier);

} // namespace kit
