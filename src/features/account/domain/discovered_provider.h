// What the server's provider discovery says about an address (or what a provider preset
// stands for): the provider, its account and transport types, whether it signs in by OAuth,
// and the server settings it knows.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct DiscoveredProvider {
    QString emailAddress;
    QString provider = QStringLiteral("IMAP"); // display name
    QString accountType = QStringLiteral("IMAP");
    QString transportType = QStringLiteral("IMAP");
    QString authType = QStringLiteral("PASSWORD"); // "OAUTH2" or "PASSWORD"
    bool manualConfigRequired = false;
    bool oauthAvailable = true;
    std::optional<QString> imapHost;
    std::optional<int> imapPort;
    std::optional<QString> smtpHost;
    std::optional<int> smtpPort;
    std::optional<QString> socketType; // "SSL" or "STARTTLS"
    std::optional<QString> pop3Host;
    std::optional<int> pop3Port;

    // The "data" object of the discovery answer. A member of the wrong JSON type throws
    // JsonTypeError, also for "oauthIssuer" and "supportedProtocols", which are not kept.
    static DiscoveredProvider fromJson(const QJsonObject &json);

    // Independent of oauthAvailable: a provider may sign in by OAuth on a server that has
    // no application declared for it.
    bool isOAuth() const;

    bool operator==(const DiscoveredProvider &) const = default;
};
