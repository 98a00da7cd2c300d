// An address text as the server's suggestions carry it: the read never fails, and what it
// gives is already in its final form (trimmed lower-case address, a name that is not the
// address), so merging the same text twice gives one entry.
#include "features/organisation/domain/correspondent.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const Correspondent c = Correspondent::parse(text);
    if (c.address != c.address.trimmed().toLower())
        std::abort();
    if (c.displayName && (c.displayName->isEmpty() || c.displayName->toLower() == c.address))
        std::abort();
    const QList<Correspondent> merged = dedupeCorrespondents(
        {RecipientSuggestion{text, std::nullopt}, RecipientSuggestion{text, std::nullopt}});
    if (merged.size() != (c.address.isEmpty() ? 0 : 1))
        std::abort();
    return 0;
}
