// App catalogue entries and chat conversations as the client reads them.
#include "features/apps/domain/mail_app.h"
#include "features/apps/domain/talk_channel.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

// Feeds one parsed object to both readers. Input that is not JSON, or whose top level is not an
// object, becomes an empty object, so they also meet missing fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(
                                 QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         qsizetype(size)))
                                 .object();
    try {
        const MailApp app = MailApp::fromJson(json);
        (void)app.offersReading();
    } catch (const std::exception &) {
    }
    // A separate try, so an app entry that throws does not keep the channel from being read.
    try {
        if (TalkChannel::hasId(json))
            (void)TalkChannel::fromJson(json).isDirect();
    } catch (const std::exception &) {
    }
    return 0;
}
