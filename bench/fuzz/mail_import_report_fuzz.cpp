// The report the server answers after an archive import, read as the import page reads it.
#include "features/settings/domain/mail_import_report.h"

#include <QJsonDocument>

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
        const MailImportReport report = MailImportReport::fromJson(json);
        (void)report.broughtNothing();
    } catch (const std::exception &) {
    }
    return 0;
}
