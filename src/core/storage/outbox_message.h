// A message queued in the outbox, as the rest of the application sees it. Id, account,
// key, time, status and error live in their own columns; the content is the JSON payload.
#pragma once

#include "core/storage/outbox_message_row.h"
#include "kit/ordered_json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct OutboxMessage {
    static inline const QString statusPending = QStringLiteral("PENDING");
    static inline const QString statusFailed = QStringLiteral("FAILED");

    QString id; // "outbox-" + idempotencyKey
    QString accountId;
    QString idempotencyKey;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    std::optional<QString> subject;
    std::optional<QString> bodyHtml;
    std::optional<QString> bodyText;
    std::optional<QString> importance; // nothing for normal importance
    QDateTime createdAt;               // UTC
    QString status = statusPending;
    std::optional<QString> lastError;

    QString toSummary() const { return to.join(QStringLiteral(", ")); }
    bool isFailed() const { return status == statusFailed; }

    // The payload: "to", "cc", "bcc", "subject", "bodyHtml", "bodyText", "importance",
    // in that order.
    kit::OrderedJson toJson() const;
    // Fails (std::runtime_error) when the payload is not a JSON object.
    static OutboxMessage fromRow(const OutboxMessageRow &row);

    bool operator==(const OutboxMessage &) const = default;
};
