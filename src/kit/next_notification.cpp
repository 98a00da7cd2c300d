#include "kit/next_notification.h"

#include "kit/server_writes.h"

#include "kit/change_notifier.h"

#include <QCoroSignal>

#include <memory>

namespace kit {

namespace {

// Passes on the first notification only; it goes with the waiting frame, and with it a call
// still queued for it.
class NotificationRelay : public QObject {
    Q_OBJECT
public:
    void pass()
    {
        if (passed_)
            return;
        passed_ = true;
        Q_EMIT fired();
    }
Q_SIGNALS:
    void fired();

private:
    bool passed_ = false;
};

} // namespace

QCoro::Task<> nextNotification(ChangeNotifier *notifier)
{
    const auto relay = std::make_unique<NotificationRelay>();
    NotificationRelay *target = relay.get();
    auto fired = qCoro(target, &NotificationRelay::fired);
    QObject::connect(notifier, &ChangeNotifier::notified, target, &NotificationRelay::pass);
    co_await carried(std::move(fired));
}

} // namespace kit

#include "next_notification.moc"
