// A block embed of a rich-text document: a type ("table", "image"...) and its value text.
#pragma once

#include <QString>

namespace kit::richtext {

struct DeltaEmbed {
    QString type;
    QString value;
    friend bool operator==(const DeltaEmbed &, const DeltaEmbed &) = default;
};

} // namespace kit::richtext
