/*
 * Turns a stream of bytes into STOMP frames, and frames back into bytes. feed gathers input in
 * buffer_, parse cuts complete frames off its front, and an unfinished rest waits there for the
 * next call. Input that fails to parse empties the buffer, and a frame over the size cap also
 * shuts the reader for good.
 */
#include "realtime_stomp.h"

#include "kit/stomp/stomp_codec.h"

namespace localsuite {

namespace {

QByteArray lineAt(const QByteArray &data, qsizetype from, qsizetype end)
{
    QByteArray line = data.mid(from, end - from);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

// Names match case-sensitively and the first of a repeated header wins, as STOMP 1.2 has it.
std::optional<QString> RealtimeStompFrame::header(const QString &name) const
{
    for (const auto &h : headers)
        if (h.first == name)
            return h.second;
    return std::nullopt;
}

// On false, `frames` still holds those completed before the error. Unless the cap was exceeded,
// the next call starts afresh.
bool RealtimeStompReader::feed(const QByteArray &bytes, QList<RealtimeStompFrame> &frames)
{
    if (tooLarge_)
        return false;
    buffer_ += bytes;
    if (!parse(frames))
        return refuse(false);
    // What is left is the start of a frame: it may not outgrow the cap while it waits.
    if (buffer_.size() > kMaxFrameBytes)
        return refuse(true);
    return true;
}

bool RealtimeStompReader::refuse(bool tooLarge)
{
    // parse may have raised the flag already, and refuse(false) must not lower it.
    tooLarge_ = tooLarge_ || tooLarge;
    buffer_.clear();
    buffer_.squeeze();
    return false;
}

// True also means that more bytes are needed. An unfinished frame stays whole in the buffer and is
// parsed again from its command line.
bool RealtimeStompReader::parse(QList<RealtimeStompFrame> &frames)
{
    for (;;) {
        qsizetype pos = 0;
        // Line ends between frames are heart-beats.
        while (pos < buffer_.size() && (buffer_[pos] == '\n' || buffer_[pos] == '\r'))
            ++pos;
        buffer_.remove(0, pos);
        const qsizetype commandEnd = buffer_.indexOf('\n');
        if (commandEnd < 0)
            return true;
        RealtimeStompFrame frame;
        frame.command = QString::fromUtf8(lineAt(buffer_, 0, commandEnd));
        const bool escaped = frame.command != QLatin1String("CONNECT")
                             && frame.command != QLatin1String("STOMP");
        qsizetype cursor = commandEnd + 1;
        qsizetype length = -1;
        bool complete = false;
        for (;;) {
            const qsizetype end = buffer_.indexOf('\n', cursor);
            if (end < 0)
                break;
            const QByteArray line = lineAt(buffer_, cursor, end);
            cursor = end + 1;
            if (line.isEmpty()) {
                complete = true;
                break;
            }
            const qsizetype colon = line.indexOf(':');
            // Covers both a line without a colon (-1) and an empty name (0).
            if (colon <= 0)
                return false;
            QString name = QString::fromUtf8(line.left(colon));
            QString value = QString::fromUtf8(line.mid(colon + 1));
            if (escaped) {
                const auto n = kit::StompCodec::unescape(name), v = kit::StompCodec::unescape(value);
                if (!n || !v)
                    return false;
                name = *n;
                value = *v;
            }
            if (name == QLatin1String("content-length") && length < 0) {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0)
                    return false;
                // Refusing on the announced length avoids buffering the body first, and keeps the
                // sum below small.
                if (length > kMaxFrameBytes) {
                    tooLarge_ = true;
                    return false;
                }
            }
            frame.headers.append({name, value});
        }
        if (!complete)
            return true;
        qsizetype nul = -1;
        if (length >= 0) {
            // With the body at 30 and length 5, the NUL is at 35 and 36 bytes are needed. A
            // counted body may itself contain NULs.
            if (buffer_.size() < cursor + length + 1)
                return true;
            nul = cursor + length;
            if (buffer_[nul] != '\0')
                return false;
        } else {
            nul = buffer_.indexOf('\0', cursor);
            if (nul < 0)
                return true;
        }
        // The cap covers the whole frame: command, headers, body and NUL.
        if (nul + 1 > kMaxFrameBytes) {
            tooLarge_ = true;
            return false;
        }
        frame.body = buffer_.mid(cursor, nul - cursor);
        buffer_.remove(0, nul + 1);
        frames.append(frame);
    }
}

// A frame without a body gets no content-length: RECEIPT with receipt-id 7 becomes
// "RECEIPT\nreceipt-id:7\n\n" and a NUL. A content-length given by the caller is kept.
QByteArray writeStompFrame(const RealtimeStompFrame &frame)
{
    const bool escaped = frame.command != QLatin1String("CONNECTED");
    QByteArray out = frame.command.toUtf8() + '\n';
    for (const auto &h : frame.headers)
        out += (escaped ? kit::StompCodec::escape(h.first) : h.first).toUtf8() + ':'
               + (escaped ? kit::StompCodec::escape(h.second) : h.second).toUtf8() + '\n';
    if (!frame.body.isEmpty() && !frame.header(QStringLiteral("content-length")))
        out += "content-length:" + QByteArray::number(frame.body.size()) + '\n';
    out += '\n' + frame.body + '\0';
    return out;
}

} // namespace localsuite
