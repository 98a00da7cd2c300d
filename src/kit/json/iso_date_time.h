// The date convention of every wire model: ISO-8601 text in, UTC with milliseconds out.
#pragma once

#include "kit/ordered_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

class IsoDateTime {
public:
    // Date (YYYY-MM-DD or YYYYMMDD), optional time with optional fraction, optional "Z" or +hh:mm offset. With a
    // zone the result is a UTC instant, without one a local time. Unreadable gives nothing.
    static std::optional<QDateTime> parse(const QString &text);
    // YYYY-MM-DDTHH:MM:SS.mmmZ in UTC.
    static QString write(const QDateTime &value);
    // The written text, or JSON null for an absent date.
    static kit::OrderedJson toJson(const std::optional<QDateTime> &value);
};
