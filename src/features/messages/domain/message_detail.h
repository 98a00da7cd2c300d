// One opened message with its body and recipients. Like the summary, its JSON form is a
// cache payload and must read back equal.
#pragma once

#include "features/messages/domain/message_recipient.h"
#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct MessageDetail {
    QString id;
    QString accountId;
    QString folderId;
    std::optional<QString> threadId;
    kit::OutsideText subject;
    kit::OutsideText fromAddress;
    std::optional<kit::OutsideText> fromName;
    QString direction; // INBOUND or OUTBOUND
    QString bodyType = QStringLiteral("TEXT");
    std::optional<QString> bodyHtml;
    std::optional<QString> bodyText;
    QString importance = QStringLiteral("NORMAL");
    bool isRead = false;
    bool isFlagged = false;
    bool isDraft = false;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> receivedAt;
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> followUpAt;
    std::optional<QDateTime> snoozedUntil;
    std::optional<QDateTime> scheduledAt;
    QList<kit::OutsideText> categories;
    QList<MessageRecipient> recipients;

    static MessageDetail fromJson(const QJsonObject &json);
    kit::OrderedJson toJson() const;

    // Callers pass "TO", "CC" or "BCC"; the stored type is compared upper-cased.
    QList<MessageRecipient> recipientsOfType(const QString &type) const;
    bool hasHtmlBody() const;

    bool operator==(const MessageDetail &) const = default;
};
