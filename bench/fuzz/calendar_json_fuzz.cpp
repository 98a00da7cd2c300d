// Calendar answers as the client reads them: a calendar and an occurrence; a readable
// occurrence is also written out as iCalendar, whose folding must never fail on its title.
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/domain/ics.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(
                                 QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         qsizetype(size)))
                                 .object();
    try {
        (void)CalendarRef::fromJson(json);
    } catch (const std::exception &) {
    }
    try {
        const CalendarOccurrence occurrence = CalendarOccurrence::fromJson(json);
        (void)Ics::encode({occurrence}, occurrence.startAt);
    } catch (const std::exception &) {
    }
    return 0;
}
