// The answer of the check comparing an external account's stored IMAP server with the one
// detected now for its address.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct ServerDriftVerdict {
    bool drift = false;
    bool adopted = false;
    bool oauthConsentRequired = false;
    std::optional<QString> storedImapHost;
    std::optional<QString> detectedImapHost;
    std::optional<QString> detectedProvider;

    static ServerDriftVerdict fromJson(const QJsonObject &json);

    bool operator==(const ServerDriftVerdict &) const = default;
};
