// A row of desired_states.
#pragma once

#include "core/storage/sql_table.h"
#include "kit/ordered_json.h"

#include <QString>
#include <QVariantList>

struct DesiredStateRow {
    QString messageId;
    // Plain text rather than a DesiredKind, so a row with an unknown kind can still be read;
    // parseDesiredKind() reports such a text as nothing.
    QString kind;
    QString accountId;
    QString value;
    qint64 updatedAtMs = 0;
    qint64 attempts = 0;

    static const SqlTable &table();
    static DesiredStateRow fromValues(const QVariantList &values);
    kit::OrderedJson toJson() const;
    QString toString() const;
    bool operator==(const DesiredStateRow &) const = default;
};

size_t qHash(const DesiredStateRow &row, size_t seed = 0);
