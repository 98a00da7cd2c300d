/*
 * Cuts a byte stream into frames. feed() appends each chunk to buffer_, skips the line ends
 * between frames and calls parseFrame() until the data runs out or is invalid. parseFrame() keeps
 * no state between calls: an incomplete frame stays in buffer_ and is parsed again from its
 * command when more bytes arrive.
 */
#include "kit/stomp/stomp_decoder.h"

#include "kit/stomp/stomp_codec.h"

namespace kit {

namespace {

// A line without its end (LF or CRLF).
QByteArray chomp(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// needMore means that nothing wrong was found so far but the frame has not ended.
enum class Step { frame, needMore, invalid };

// Parses one frame at the start of `data` (no leading end-of-lines). On success `used`
// is the number of bytes of the frame, NUL included.
Step parseFrame(const QByteArray &data, StompFrame &frame, qsizetype &used, QString &error)
{
    qsizetype pos = data.indexOf('\n');
    if (pos < 0)
        return Step::needMore;
    frame.command = QString::fromUtf8(chomp(data.left(pos)));
    if (frame.command.isEmpty()) {
        error = QStringLiteral("empty command");
        return Step::invalid;
    }
    const bool escaped = StompCodec::escapesHeaders(frame.command);
    ++pos;
    std::optional<qsizetype> contentLength;
    for (;;) {
        const qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            return Step::needMore;
        const QByteArray line = chomp(data.mid(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon (-1) and one with an empty name (0). Later colons stay in
        // the value: "a:b:c" gives "a" and "b:c".
        if (colon <= 0) {
            error = QStringLiteral("bad header line");
            return Step::invalid;
        }
        QString name = QString::fromUtf8(line.left(colon));
        QString value = QString::fromUtf8(line.mid(colon + 1));
        if (escaped) {
            const auto n = StompCodec::unescape(name);
            const auto v = StompCodec::unescape(value);
            if (!n || !v) {
                error = QStringLiteral("bad header escape");
                return Step::invalid;
            }
            name = *n;
            value = *v;
        }
        // The first occurrence counts, as in StompFrame::header(); repeats are stored but not
        // checked.
        if (name == QLatin1String("content-length") && !contentLength) {
            bool ok = false;
            const qlonglong length = value.toLongLong(&ok);
            if (!ok || length < 0 || length > StompDecoder::kMaxFrameBytes) {
                error = QStringLiteral("bad content-length");
                return Step::invalid;
            }
            contentLength = length;
        }
        frame.headers.append({name, value});
    }
    if (contentLength) {
        // With the body at index 20 and a length of 5, the NUL must be at index 25, so 26 bytes
        // are needed.
        if (data.size() < pos + *contentLength + 1)
            return Step::needMore;
        if (data.at(pos + *contentLength) != '\0') {
            error = QStringLiteral("body longer than its content-length");
            return Step::invalid;
        }
        frame.body = data.mid(pos, *contentLength);
        used = pos + *contentLength + 1;
        return Step::frame;
    }
    // Without a length, the first NUL ends the body.
    const qsizetype nul = data.indexOf('\0', pos);
    if (nul < 0)
        return Step::needMore;
    frame.body = data.mid(pos, nul - pos);
    used = nul + 1;
    return Step::frame;
}

} // namespace

StompDecoder::Result StompDecoder::feed(const QByteArray &chunk)
{
    Result result;
    buffer_ += chunk;
    qsizetype start = 0;
    while (start < buffer_.size()) {
        const char c = buffer_.at(start);
        if (c == '\n') {
            ++result.heartBeats;
            ++start;
            continue;
        }
        if (c == '\r') {
            if (start + 1 == buffer_.size())
                break; // the LF may come with the next chunk
            // A CR followed by anything but LF is not a line end; it is left to parseFrame() as
            // part of the command.
            if (buffer_.at(start + 1) == '\n') {
                ++result.heartBeats;
                start += 2;
                continue;
            }
        }
        StompFrame frame;
        qsizetype used = 0;
        const Step step = parseFrame(buffer_.mid(start), frame, used, result.error);
        if (step == Step::invalid) {
            // Frames read earlier in the same call are still returned along with the error.
            buffer_.clear();
            return result;
        }
        if (step == Step::needMore)
            break;
        result.frames.append(std::move(frame));
        start += used;
    }
    // Only consumed bytes go; a partial frame or a lone CR waits for the next call.
    buffer_.remove(0, start);
    if (buffer_.size() > kMaxFrameBytes) {
        buffer_.clear();
        result.error = QStringLiteral("frame too large");
    }
    return result;
}

} // namespace kit
