// A row of outbox_messages.
#pragma once

#include "core/storage/sql_table.h"
#include "kit/ordered_json.h"

#include <QString>
#include <QVariantList>

#include <optional>

struct OutboxMessageRow {
    QString id;
    QString accountId;
    QString idempotencyKey;
    // JSON text holding the message's content; OutboxMessage::fromRow parses it and throws unless
    // it is an object.
    QString payload;
    qint64 createdAtMs = 0;
    QString status;
    // Nothing stands for NULL. It is the one column fromValues accepts as NULL; the others make it
    // throw.
    std::optional<QString> lastError;
    qint64 attempts = 0;

    static const SqlTable &table();
    static OutboxMessageRow fromValues(const QVariantList &values);
    kit::OrderedJson toJson() const;
    QString toString() const;
    bool operator==(const OutboxMessageRow &) const = default;
};

size_t qHash(const OutboxMessageRow &row, size_t seed = 0);
