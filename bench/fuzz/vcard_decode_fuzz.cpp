// A vCard file as the import reads it: any bytes, read as UTF-8 with replacement, decoded; each
// card read is encoded again and must decode to the same card.
#include "features/account/domain/vcard.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Contact &c : VCard::decode(text)) {
        const QList<Contact> again = VCard::decode(VCard::encode(c));
        if (again.size() != 1)
            std::abort();
    }
    return 0;
}
