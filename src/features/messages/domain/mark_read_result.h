// The server's answer to marking a whole folder read.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct MarkReadResult {
    QString folderId;
    int marked = 0;                 // how many messages the server marked read
    std::optional<int> unreadCount; // the folder's unread count afterwards

    static MarkReadResult fromJson(const QJsonObject &json);

    bool operator==(const MarkReadResult &) const = default;
};
