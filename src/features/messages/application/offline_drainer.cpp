/*
 * Keeps passes from overlapping and arms a one-shot timer that starts another pass while work is
 * pending. beginDrain and endDrain bracket a pass; a request refused in between sets a flag that
 * takeFollowUp reads and clears.
 */
#include "features/messages/application/offline_drainer.h"

#include "kit/start_detached.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcOfflineDrainer, "OfflineDrainer")

OfflineDrainer::OfflineDrainer(std::shared_ptr<kit::Clock> clock)
    : clock_(clock ? std::move(clock) : kit::Clock::current()), alive_(std::make_shared<int>(0))
{}

OfflineDrainer::~OfflineDrainer() = default;

bool OfflineDrainer::isRetryArmed() const
{
    return retry_ && retry_->isActive();
}

bool OfflineDrainer::beginDrain()
{
    if (draining_) {
        followUp_ = true;
        return false;
    }
    draining_ = true;
    followUp_ = false;
    return true;
}

void OfflineDrainer::endDrain()
{
    draining_ = false;
}

bool OfflineDrainer::takeFollowUp()
{
    return std::exchange(followUp_, false);
}

QCoro::Task<> OfflineDrainer::scheduleIfPending()
{
    if (isRetryArmed())
        co_return;
    const std::weak_ptr<void> alive = lifetime();
    const bool pending = co_await hasPending();
    // The drainer may be gone, or another call may have armed the timer, once the await returns.
    // The lifetime test comes first because isRetryArmed reads a member.
    if (alive.expired() || !pending || isRetryArmed())
        co_return;
    if (!retry_) {
        retry_ = std::make_unique<QTimer>();
        retry_->setSingleShot(true);
        QObject::connect(retry_.get(), &QTimer::timeout, [this] { startDrain(); });
    }
    // The timer is single-shot, so each further retry has to be armed by another call.
    retry_->start(clock_->scaled(retryDelay));
}

void OfflineDrainer::cancelRetryTimer()
{
    if (retry_)
        retry_->stop();
}

void OfflineDrainer::startDrain()
{
    kit::startDetached(drain(), lcOfflineDrainer());
}
