// One row of a message list. Its JSON form is also the payload the message cache keeps,
// so fromJson(toJson(x)) must give back x.
#pragma once

#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct MessageSummary {
    QString id;
    QString accountId;
    QString folderId;
    std::optional<QString> threadId;
    kit::OutsideText subject;
    kit::OutsideText fromAddress;
    std::optional<kit::OutsideText> fromName;
    std::optional<kit::OutsideText> toSummary; // the recipients in one line, as the server writes it
    kit::OutsideText preview;
    QString importance = QStringLiteral("NORMAL");
    bool isRead = false;
    bool isFlagged = false;
    bool isDraft = false;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> receivedAt;
    std::optional<QDateTime> sentAt;
    bool hasAttachments = false;
    std::optional<QDateTime> followUpAt;
    std::optional<QDateTime> scheduledAt; // a scheduled send
    std::optional<QDateTime> snoozedUntil;
    QList<kit::OutsideText> categories;
    bool isPinned = false;
    std::optional<QString> category; // inbox category: DIRECT, PROMOTIONS, AUTOMATED, OTHER
    std::optional<int> threadMessageCount;

    static MessageSummary fromJson(const QJsonObject &json);
    kit::OrderedJson toJson() const;

    // The only fields a copy may change. clearFollowUp wins over a followUpAt given with it.
    struct Changes {
        std::optional<bool> isRead = std::nullopt;
        std::optional<bool> isFlagged = std::nullopt;
        std::optional<bool> isPinned = std::nullopt;
        std::optional<QList<kit::OutsideText>> categories = std::nullopt;
        std::optional<QDateTime> followUpAt = std::nullopt;
        bool clearFollowUp = false;
        bool clearScheduledAt = false;
    };
    MessageSummary copyWith(const Changes &changes) const;

    bool operator==(const MessageSummary &) const = default;
};
