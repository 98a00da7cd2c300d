// The providers a user can pick by hand instead of discovery, and the provider each one
// stands for once an address is known.
#pragma once

#include "features/account/domain/discovered_provider.h"

#include <QString>

#include <optional>

struct ProviderPreset {
    QString code; // "M365", "GMAIL", "IMAP" or "POP3"
    std::optional<QString> label;
    std::optional<bool> forceOauth;
    std::optional<QString> imapHost;
    std::optional<int> imapPort;
    std::optional<QString> smtpHost;
    std::optional<int> smtpPort;

    // The forced value, else true for the two OAuth providers.
    bool isOAuth() const;
    // `address` already trimmed and not empty.
    DiscoveredProvider toProvider(const QString &address) const;

    static ProviderPreset microsoft365();
    static ProviderPreset outlook(); // Microsoft's consumer mail, connected like Microsoft 365
    static ProviderPreset gmail();
    static ProviderPreset yahoo();
    static ProviderPreset icloud();
    static ProviderPreset imap();
    static ProviderPreset pop();
};

// Microsoft's consumer mail service: its public name and consumer domains.
inline const QString kOutlookName = QStringLiteral("Outlook.com");
inline const QString kOutlookDomains = QStringLiteral("@outlook.com, @hotmail.com, @live.com");
inline const QString kYahooDomains = QStringLiteral("@yahoo.com, @ymail.com");
