// Contact and rule answers as the client reads them; what reads must write its body.
#include "features/account/domain/contact.h"
#include "features/account/domain/mail_rule.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

// Reads the same object as a contact and as a rule, and turns each one that is accepted back into
// JSON bytes. A thrown exception counts as a refusal; a crash does not.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the fuzzer's bytes without copying them; they stay valid until this call returns.
    const QJsonObject json = QJsonDocument::fromJson(
                                 QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         qsizetype(size)))
                                 .object();
    try {
        (void)Contact::fromJson(json).toRequestJson().toJson();
    } catch (const std::exception &) {
    }
    try {
        (void)MailRule::fromJson(json).toBody(false).toJson();
    } catch (const std::exception &) {
    }
    return 0;
}
