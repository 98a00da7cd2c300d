/*
 * Reads a provider discovery answer into typed settings, falling back to IMAP with a password
 * where the answer names no kind; whether sign-in uses OAuth is derived from the authentication
 * type on request.
 */
#include "features/account/domain/discovered_provider.h"

#include "kit/json/json_reader.h"

namespace {

std::optional<int> port(const JsonReader &r, const QString &key)
{
    return r.optionalSmallInteger(key);
}

} // namespace

DiscoveredProvider DiscoveredProvider::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "DiscoveredProvider");
    DiscoveredProvider p;
    p.emailAddress = r.text(QStringLiteral("emailAddress"));
    // These fallbacks repeat the struct's member defaults and have to stay equal to them for read
    // and default-built values to agree.
    p.provider = r.text(QStringLiteral("provider"), QStringLiteral("IMAP"));
    p.accountType = r.text(QStringLiteral("accountType"), QStringLiteral("IMAP"));
    p.transportType = r.text(QStringLiteral("transportType"), QStringLiteral("IMAP"));
    p.authType = r.text(QStringLiteral("authType"), QStringLiteral("PASSWORD"));
    p.manualConfigRequired = r.boolean(QStringLiteral("manualConfigRequired"));
    // An answer without the key counts as available, so presence is tested before the value.
    p.oauthAvailable = r.has(QStringLiteral("oauthAvailable")) ? r.boolean(QStringLiteral("oauthAvailable"))
                                                               : true;
    p.imapHost = r.optionalText(QStringLiteral("imapHost"));
    p.imapPort = port(r, QStringLiteral("imapPort"));
    p.smtpHost = r.optionalText(QStringLiteral("smtpHost"));
    p.smtpPort = port(r, QStringLiteral("smtpPort"));
    p.socketType = r.optionalText(QStringLiteral("socketType"));
    p.pop3Host = r.optionalText(QStringLiteral("pop3Host"));
    p.pop3Port = port(r, QStringLiteral("pop3Port"));
    // Read for their type only.
    (void)r.optionalText(QStringLiteral("oauthIssuer"));
    (void)r.array(QStringLiteral("supportedProtocols"));
    return p;
}

// Upper-casing makes the comparison ignore case: "oauth2" and "OAuth2" both count.
bool DiscoveredProvider::isOAuth() const
{
    return authType.toUpper() == QLatin1String("OAUTH2");
}
