#include "platform_adapter/secure_store_gate.h"

#include <QCoreApplication>
#include <QMetaObject>

SecureStoreGate &SecureStoreGate::instance()
{
    static SecureStoreGate gate;
    return gate;
}

QCoro::Task<> SecureStoreGate::enter()
{
    if (!busy_) {
        busy_ = true;
        co_return;
    }
    co_await Wait{this};
    // The gate was handed over by leave() without being released: it is ours now.
}

void SecureStoreGate::leave()
{
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    auto next = queue_.front();
    queue_.pop_front();
    // Resume from the event loop rather than from inside the finishing operation, so a long
    // queue never nests one operation's stack inside another's.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
