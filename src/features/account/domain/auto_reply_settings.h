// Automatic replies of one account.
#pragma once

#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct AutoReplySettings {
    bool enabled = false;
    // As the server gave it, or as the person typed it for a save.
    std::optional<kit::OutsideText> message;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;

    // Dates never fail the read: anything but a readable non-empty text is no date.
    static AutoReplySettings fromJson(const QJsonObject &json);
    // "enabled" always, the others only when set; dates in UTC.
    kit::OrderedJson toJson() const;

    bool operator==(const AutoReplySettings &) const = default;
};
