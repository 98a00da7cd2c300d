// The injectable clock: wall time, a monotonic reading and delays, so tests can run in
// fake or scaled time.
#pragma once

#include <QDateTime>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace kit {

class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const;
    // Milliseconds on a clock that never goes back (unaffected by wall-clock changes).
    virtual qint64 monotonicMs() const;
    // Waits the given duration on the event loop (divided by the time scale).
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration);
    // Duration a real timer should use for a nominal duration.
    virtual std::chrono::milliseconds scaled(std::chrono::milliseconds nominal) const;

    // The process clock; tests may replace it.
    static std::shared_ptr<Clock> current();
    static void setCurrent(std::shared_ptr<Clock> clock);
};

// Real time divided by a factor: a 5 s delay with factor 100 waits 50 ms, and
// now()/monotonicMs() run 100 times faster than the wall clock.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor);
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::chrono::milliseconds scaled(std::chrono::milliseconds nominal) const override;

private:
    double factor_;
    QDateTime startWall_;
    qint64 startMono_;
};

// Time that moves only when the test says so. sleep() completes at once and advances time.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
    QDateTime now() const override { return now_; }
    qint64 monotonicMs() const override { return mono_; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::chrono::milliseconds scaled(std::chrono::milliseconds) const override
    {
        return std::chrono::milliseconds(0);
    }

    void setNow(const QDateTime &t) { now_ = t; }
    void advance(std::chrono::milliseconds d)
    {
        now_ = now_.addMSecs(d.count());
        mono_ += d.count();
    }

private:
    QDateTime now_;
    qint64 mono_ = 0;
};

} // namespace kit
