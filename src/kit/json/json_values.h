// Small builders of ordered JSON values that the wire and storage models share.
#pragma once

#include "kit/ordered_json.h"

#include <QStringList>

#include <optional>

namespace kit {

// The text, or JSON null when there is none.
inline OrderedJson orNull(const std::optional<QString> &text)
{
    return text ? OrderedJson(*text) : OrderedJson();
}

// A JSON array of the texts, in their order.
inline OrderedJson stringArray(const QStringList &texts)
{
    OrderedJson array = OrderedJson::array();
    for (const QString &text : texts)
        array.append(text);
    return array;
}

} // namespace kit
