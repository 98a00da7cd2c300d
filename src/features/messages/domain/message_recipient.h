// One recipient of an opened message, with its delivery state for outbound mail.
#pragma once

#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct MessageRecipient {
    QString type = QStringLiteral("TO"); // TO, CC or BCC
    kit::OutsideText address;
    std::optional<kit::OutsideText> displayName;
    std::optional<QString> resolvedUserId; // the suite user the address belongs to
    std::optional<QString> deliveryStatus; // PENDING, FAILED or SUPPRESSED
    std::optional<QString> deliveryCode;   // an enhanced SMTP status such as 5.1.1
    std::optional<QDateTime> nextAttemptAt;
    std::optional<int> attemptsRemaining;

    static MessageRecipient fromJson(const QJsonObject &json);
    kit::OrderedJson toJson() const;

    bool isFailed() const;

    bool operator==(const MessageRecipient &) const = default;
};
