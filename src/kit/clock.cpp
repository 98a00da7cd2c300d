/*
 * Provides the replaceable process clock and its real, scaled and fake variants. Clock and
 * ScaledClock share one monotonic timer, started at its first use; sleep() waits for the duration
 * scaled() returns, so a variant changes the waiting by overriding that method.
 */
#include "kit/clock.h"

#include "kit/server_writes.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

namespace kit {

namespace {
std::shared_ptr<Clock> &currentClock()
{
    static std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    return clock;
}

qint64 monotonicNow()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::monotonicMs() const
{
    return monotonicNow();
}

std::chrono::milliseconds Clock::scaled(std::chrono::milliseconds nominal) const
{
    return nominal;
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(scaled(duration));
    // The work goes on after the delay with the origin it had (a dialog's save that waits).
    co_await Carried<void>(&timer);
}

std::shared_ptr<Clock> Clock::current()
{
    return currentClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    // A null clock restores a fresh real one, so current() does not return null.
    currentClock() = clock ? std::move(clock) : std::make_shared<Clock>();
}

ScaledClock::ScaledClock(double factor)
    : factor_(factor > 0 ? factor : 1.0), startWall_(QDateTime::currentDateTimeUtc()),
      startMono_(monotonicNow())
{}

QDateTime ScaledClock::now() const
{
    // With a factor of 10, 500 ms of real time move this clock by 5 s, and a nominal 1000 ms sleep
    // lasts 100 ms.
    return startWall_.addMSecs(qint64((monotonicNow() - startMono_) * factor_));
}

qint64 ScaledClock::monotonicMs() const
{
    return qint64(monotonicNow() * factor_);
}

std::chrono::milliseconds ScaledClock::scaled(std::chrono::milliseconds nominal) const
{
    return std::chrono::milliseconds(qint64(nominal.count() / factor_));
}

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    // Moves the time forward and completes without waiting.
    advance(duration);
    co_return;
}

} // namespace kit
