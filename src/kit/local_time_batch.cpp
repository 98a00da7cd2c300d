#include "kit/local_time_batch.h"

#include <ctime>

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

} // namespace kit
