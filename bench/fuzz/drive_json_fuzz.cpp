// Drive answers as the client reads them: a drive, a file or folder, a shared entry.
#include "features/files/domain/drive_models.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

// Tries one object as three kinds of drive answer, each in its own try so that a refusal by one
// still lets the next run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(
                                 QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         qsizetype(size)))
                                 .object();
    try {
        (void)Drive::fromJson(json);
    } catch (const std::exception &) {
    }
    try {
        // Once read, the item also goes through the values derived from it, so odd types and sizes
        // reach that code too.
        const DriveItem item = DriveItem::fromJson(json);
        (void)item.family();
        (void)item.isMedia();
        (void)formatTaille(item.size);
    } catch (const std::exception &) {
    }
    try {
        (void)SharedItem::fromJson(json);
    } catch (const std::exception &) {
    }
    return 0;
}
