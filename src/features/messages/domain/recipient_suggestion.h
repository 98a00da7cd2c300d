// An address the recipient fields can offer, from the server's recipient search.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct RecipientSuggestion {
    QString address;
    std::optional<QString> displayName;

    // "address" must be text; "displayName" text or null; nothing else is read.
    static RecipientSuggestion fromJson(const QJsonObject &json);

    // The display name when it is not blank, else the address.
    QString label() const;

    bool operator==(const RecipientSuggestion &) const = default;
};
