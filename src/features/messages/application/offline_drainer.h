// What the two background replays share: one pass at a time, and one retry timer while
// work remains.
#pragma once

#include "kit/clock.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

class QTimer;

class OfflineDrainer {
public:
    static constexpr std::chrono::milliseconds retryDelay{120'000};

    explicit OfflineDrainer(std::shared_ptr<kit::Clock> clock = {});
    virtual ~OfflineDrainer();
    OfflineDrainer(const OfflineDrainer &) = delete;
    OfflineDrainer &operator=(const OfflineDrainer &) = delete;

    virtual QCoro::Task<> drain() = 0;
    virtual QCoro::Task<bool> hasPending() = 0;

    bool isDraining() const { return draining_; }
    bool isRetryArmed() const;

    // True when no pass was running; the caller's pass now runs. A pass asked for while one
    // runs is remembered: the running one then goes round once more (takeFollowUp), so a
    // retry or a message queued meanwhile does not wait for the timer.
    bool beginDrain();
    void endDrain();
    // True once after a pass was asked for during the running one.
    bool takeFollowUp();
    // Arms the one-shot retry when none is armed and work is pending.
    QCoro::Task<> scheduleIfPending();
    void cancelRetryTimer();

protected:
    // Starts a pass without waiting for it.
    void startDrain();
    // Outlives the drainer in the coroutines that run on after their owner went away.
    std::weak_ptr<void> lifetime() const { return alive_; }

private:
    std::shared_ptr<kit::Clock> clock_;
    std::shared_ptr<void> alive_;
    std::unique_ptr<QTimer> retry_;
    bool draining_ = false;
    bool followUp_ = false;
};
