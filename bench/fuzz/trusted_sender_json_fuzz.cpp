// A trusted-sender entry as the server lists it: any JSON object, read or refused with a type
// error, then its value taken apart as the reading pane does.
#include "features/settings/domain/trusted_sender.h"
#include "kit/json/json_type_error.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    try {
        const TrustedSender sender = TrustedSender::fromJson(json);
        (void)sender.isDomain();
        (void)bareAddress(sender.value);
        (void)domainOf(sender.value);
    } catch (const JsonTypeError &) {
    }
    (void)bareAddress(QString::fromUtf8(bytes));
    (void)domainOf(QString::fromUtf8(bytes));
    return 0;
}
