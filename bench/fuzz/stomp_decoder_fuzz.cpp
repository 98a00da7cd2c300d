// The realtime channel's frame reader. The first byte says where the input is cut into two
// chunks, so frames split across messages are read too.
#include "kit/stomp/stomp_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = input.isEmpty() ? 0 : qsizetype(data[0]) % (input.size() + 1);
    kit::StompDecoder decoder;
    const auto first = decoder.feed(input.left(cut));
    const auto second = decoder.feed(input.mid(cut));
    for (const auto &frame : first.frames + second.frames)
        (void)frame.header(QStringLiteral("content-type"));
    return 0;
}
