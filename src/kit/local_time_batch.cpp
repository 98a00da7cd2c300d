#include "kit/local_time_batch.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kit {

LocalTimeBatch::LocalTimeBatch()
{
#if defined(Q_OS_WIN)
    _tzset();
#else
    tzset();
#endif
}

LocalReading LocalTimeBatch::read(const QDateTime &instant) const
{
    if (!instant.isValid())
        return {};
    // Already local: its date and time are the reading, and asking for its instant would
    // have the C library look at the zone again.
    if (instant.timeSpec() == Qt::LocalTime)
        return {instant.date(), instant.time()};
    const qint64 ms = instant.toMSecsSinceEpoch();
    const qint64 floorMs = ms >= 0 ? ms % 1000 : (1000 + ms % 1000) % 1000;
    const time_t seconds = time_t((ms - floorMs) / 1000);
    std::tm local{};
#if defined(Q_OS_WIN)
    const bool read = localtime_s(&local, &seconds) == 0;
#else
    const bool read = localtime_r(&seconds, &local) != nullptr;
#endif
    if (!read) {
        // Outside what the C library converts: Qt's own way, zone check and all.
        const QDateTime converted = instant.toLocalTime();
        return {converted.date(), converted.time()};
    }
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(floorMs))};
}

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;

struct SharedZone {
    std::optional<LocalTimeBatch> batch;
    std::chrono::steady_clock::time_point lookedAt;
    std::string tz; // the TZ variable the batch was made under
};

std::string currentTz()
{
    const char *tz = std::getenv("TZ");
    return tz ? std::string(tz) : std::string("\x01unset");
}

} // namespace

QDateTime localTime(const QDateTime &instant)
{
    if (!instant.isValid() || instant.timeSpec() == Qt::LocalTime)
        return instant;
    // A second is short enough for a change of zone or of daylight time to show at the next
    // reading, and long enough for a list or a month of dates to share one look.
    thread_local SharedZone zone;
    const auto now = std::chrono::steady_clock::now();
    std::string tz = currentTz();
    if (!zone.batch || now - zone.lookedAt > std::chrono::seconds(1) || tz != zone.tz) {
        zone.batch.emplace();
        zone.lookedAt = now;
        zone.tz = std::move(tz);
    }
    const LocalReading local = zone.batch->read(instant);
    if (!local.date.isValid())
        return instant.toLocalTime();
    const qint64 ms = instant.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const qint64 localSeconds = (local.date.toJulianDay() - kUnixEpochJulianDay) * 86400
                                + local.time.msecsSinceStartOfDay() / 1000;
    return instant.toOffsetFromUtc(int(localSeconds - seconds));
}

} // namespace kit
