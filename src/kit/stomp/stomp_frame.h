// One STOMP 1.2 frame: a command, ordered headers and a body of raw bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kit {

struct StompFrame {
    QString command;
    QList<std::pair<QString, QString>> headers; // in wire order; repeats kept
    QByteArray body;

    // The first occurrence of a header wins, as STOMP 1.2 says.
    std::optional<QString> header(const QString &name) const;
    StompFrame &addHeader(const QString &name, const QString &value);

    bool operator==(const StompFrame &) const = default;
};

} // namespace kit
