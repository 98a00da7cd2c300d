// One action of a quick step: MARK_READ, MARK_UNREAD, FLAG, UNFLAG, MOVE (value = the target
// folder id), DELETE, ARCHIVE or JUNK for the ribbon; the model takes any text.
#pragma once

#include "kit/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct QuickStepAction {
    QString type;
    std::optional<QString> value;

    static QuickStepAction fromJson(const QJsonObject &json);
    // "value" only when it is set and not empty.
    kit::OrderedJson toJson() const;

    bool operator==(const QuickStepAction &) const = default;
};
