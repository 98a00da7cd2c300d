#include "features/calendar/presentation/calendar_today.h"

#include "kit/clock.h"

#include <algorithm>
#include <chrono>

namespace {

QDate currentDate()
{
    return kit::Clock::current()->now().toLocalTime().date();
}

} // namespace

CalendarToday::CalendarToday(QObject *parent) : QObject(parent), date_(currentDate())
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CalendarToday::check);
    arm();
}

void CalendarToday::check()
{
    const QDate now = currentDate();
    if (now != date_) {
        date_ = now;
        Q_EMIT changed(date_);
    }
    arm();
}

void CalendarToday::arm()
{
    using namespace std::chrono;
    const std::shared_ptr<kit::Clock> clock = kit::Clock::current();
    const QDateTime now = clock->now().toLocalTime();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    const milliseconds untilMidnight(std::max<qint64>(now.msecsTo(midnight), 0) + 50);
    // Looked at once a minute at most: a monotonic timer does not count a suspended machine's
    // sleep, and the clock's time zone may change; a clock without real delays (tests) is
    // polled four times a second rather than in a busy loop.
    const milliseconds wait = std::clamp(clock->scaled(untilMidnight), milliseconds(250), milliseconds(60000));
    timer_.start(wait);
}
