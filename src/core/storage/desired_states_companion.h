// A value set for desired_states: each column absent or present.
#pragma once

#include "core/storage/desired_state_row.h"
#include "core/storage/sql_table.h"

#include <optional>

struct DesiredStatesCompanion {
    using Row = DesiredStateRow;

    std::optional<QString> messageId;
    std::optional<QString> kind;
    std::optional<QString> accountId;
    std::optional<QString> value;
    std::optional<qint64> updatedAtMs;
    std::optional<qint64> attempts;
    std::optional<qint64> rowid;

    // The columns without a default; `attempts` takes 0.
    static DesiredStatesCompanion insert(QString messageId, QString kind, QString accountId, QString value,
                                         qint64 updatedAtMs);
    static const SqlTable &table() { return Row::table(); }
    SqlColumnValues values() const;
    QString toString() const;
    bool operator==(const DesiredStatesCompanion &) const = default;
};
