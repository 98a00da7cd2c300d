// One conversation of the suite's chat service, as listed for sharing a message.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct TalkChannel {
    QString id;
    kit::OutsideText name;
    std::optional<QString> type;
    std::optional<kit::OutsideText> topic;
    bool favorite = false;

    // A present "name", "type" or "topic" that is not a text, or a "favorite" that is not a
    // boolean, throws JsonTypeError. A non-text id is kept in its text form ("12").
    static TalkChannel fromJson(const QJsonObject &json);
    // Whether the object carries an id at all (a missing or null one does not).
    static bool hasId(const QJsonObject &json);

    // A one-to-one conversation.
    bool isDirect() const { return type.value_or(QString()).toUpper() == QLatin1String("DIRECT"); }

    bool operator==(const TalkChannel &) const = default;
};
