// A value set for outbox_messages: each column absent or present. `lastError` present
// with nothing writes NULL (how a failure reason is cleared).
#pragma once

#include "core/storage/outbox_message_row.h"
#include "core/storage/sql_table.h"

#include <optional>

struct OutboxMessagesCompanion {
    using Row = OutboxMessageRow;

    std::optional<QString> id;
    std::optional<QString> accountId;
    std::optional<QString> idempotencyKey;
    std::optional<QString> payload;
    std::optional<qint64> createdAtMs;
    std::optional<QString> status;
    std::optional<std::optional<QString>> lastError;
    std::optional<qint64> attempts;
    std::optional<qint64> rowid;

    // The columns without a default; `attempts` and `last_error` take 0 and NULL.
    static OutboxMessagesCompanion insert(QString id, QString accountId, QString idempotencyKey,
                                          QString payload, qint64 createdAtMs, QString status);
    static const SqlTable &table() { return Row::table(); }
    SqlColumnValues values() const;
    QString toString() const;
    bool operator==(const OutboxMessagesCompanion &) const = default;
};
