// Message answers as the client reads them: summary, detail and page. A refused answer is an
// exception; only crashes and sanitizer reports are findings.
#include "features/messages/domain/message_detail.h"
#include "features/messages/domain/message_page.h"
#include "features/messages/domain/message_summary.h"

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
        const MessageSummary summary = MessageSummary::fromJson(json);
        (void)MessageSummary::fromJson(QJsonDocument::fromJson(summary.toJson().toJson()).object());
    } catch (const std::exception &) {
    }
    try {
        (void)MessageDetail::fromJson(json);
    } catch (const std::exception &) {
    }
    try {
        (void)MessagePage::fromJson(json);
    } catch (const std::exception &) {
    }
    return 0;
}
