// An address the recipient fields can offer, from the server's recipient search (the address
// book's cards and the people written with): both texts are outside text.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct RecipientSuggestion {
    kit::OutsideText address;
    std::optional<kit::OutsideText> displayName;

    // "address" must be text; "displayName" text or null; nothing else is read.
    static RecipientSuggestion fromJson(const QJsonObject &json);

    // The display name when it is not blank, else the address.
    kit::OutsideText label() const;

    bool operator==(const RecipientSuggestion &) const = default;
};
