// Reads STOMP 1.2 frames from a byte stream: several frames per chunk, frames split
// across chunks, heart-beat end-of-lines between frames, CRLF line ends, content-length
// bodies (which may hold NULs) and escaped headers.
#pragma once

#include "kit/stomp/stomp_frame.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kit {

class StompDecoder {
public:
    // Past this many buffered bytes without a whole frame, the input is refused.
    static constexpr qsizetype kMaxFrameBytes = 8 * 1024 * 1024;

    struct Result {
        QList<StompFrame> frames;
        int heartBeats = 0; // end-of-lines seen between frames
        QString error;      // set when the input is not STOMP; the buffer is then dropped
    };

    Result feed(const QByteArray &chunk);
    void reset() { buffer_.clear(); }
    qsizetype buffered() const { return buffer_.size(); }

private:
    QByteArray buffer_;
};

} // namespace kit
