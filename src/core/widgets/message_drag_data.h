// The payload of an in-window drag of one message row onto a folder.
#pragma once

#include <QString>

#include <optional>

class QMimeData;

struct MessageDragData {
    QString messageId;

    static const QString mimeType;

    // A new QMimeData owned by the caller (the QDrag takes it).
    QMimeData *toMimeData() const;
    // Nothing when the drag does not carry a message row.
    static std::optional<MessageDragData> fromMimeData(const QMimeData *mime);

    bool operator==(const MessageDragData &) const = default;
};
