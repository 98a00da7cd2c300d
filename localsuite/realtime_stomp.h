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
    // Appends bytes and adds the whole frames they complete to `frames` (heart-beat
    // end-of-lines are skipped). Returns false when the input is not STOMP.
    bool feed(const QByteArray &bytes, QList<RealtimeStompFrame> &frames);

private:
    QByteArray buffer_;
};

// Header values are escaped except in CONNECTED; a body gets its content-length.
QByteArray writeStompFrame(const RealtimeStompFrame &frame);

} // namespace localsuite
