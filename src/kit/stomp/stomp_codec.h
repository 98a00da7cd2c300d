// Writing STOMP 1.2 frames, and the header escaping both directions share.
#pragma once

#include "kit/stomp/stomp_frame.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kit {

class StompCodec {
public:
    // COMMAND, "name:value" lines, a blank line, the body and a NUL. Header values (and
    // names) are escaped except in CONNECT and CONNECTED frames; a frame with a body gets a
    // content-length header when it has none.
    static QByteArray encode(const StompFrame &frame);
    // A heart-beat: one end of line.
    static QByteArray heartBeat() { return QByteArrayLiteral("\n"); }

    // "\\" -> "\\\\", LF -> "\\n", CR -> "\\r", ":" -> "\\c".
    static QString escape(const QString &text);
    // The reverse; any other escape is invalid and gives nothing.
    static std::optional<QString> unescape(const QString &text);
    // CONNECT, STOMP and CONNECTED frames carry their headers without escaping.
    static bool escapesHeaders(const QString &command);
};

} // namespace kit
