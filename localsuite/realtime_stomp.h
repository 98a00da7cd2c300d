// The server's own small reader and writer of STOMP 1.2 frames (kept apart from the
// client's codec, so each side checks the other).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace localsuite {

struct RealtimeStompFrame {
    QString command;
    QList<QPair<QString, QString>> headers;
    QByteArray body;

    std::optional<QString> header(const QString &name) const;
};

class RealtimeStompReader {
public:
    // The largest frame taken, as on the client's side: a peer cannot make the server
    // hold more than this for one connection.
    static constexpr qsizetype kMaxFrameBytes = 8 * 1024 * 1024;

    // Appends bytes and adds the whole frames they complete to `frames` (heart-beat
    // end-of-lines are skipped). Returns false when the input is not STOMP or a frame
    // grows past kMaxFrameBytes; what was buffered is then dropped.
    bool feed(const QByteArray &bytes, QList<RealtimeStompFrame> &frames);
    bool frameTooLarge() const { return tooLarge_; }
    qsizetype bufferedBytes() const { return buffer_.size(); }

private:
    bool parse(QList<RealtimeStompFrame> &frames);
    bool refuse(bool tooLarge);

    QByteArray buffer_;
    bool tooLarge_ = false;
};

// Header values are escaped except in CONNECTED; a body gets its content-length.
QByteArray writeStompFrame(const RealtimeStompFrame &frame);

} // namespace localsuite
