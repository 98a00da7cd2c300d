// One keyset page of a folder listing; the cursor pair is the position after its last row.
#pragma once

#include "features/messages/domain/message_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct MessagePage {
    QList<MessageSummary> items;
    std::optional<QDateTime> nextCursorTs;
    std::optional<QString> nextCursorId;
    bool hasMore = false;

    static MessagePage fromJson(const QJsonObject &json);

    bool operator==(const MessagePage &) const = default;
};
