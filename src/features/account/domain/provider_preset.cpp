/*
 * Offers hand-picked mail providers as presets and turns one, together with an address, into a
 * DiscoveredProvider. The factories set just what is particular to a provider; toProvider derives
 * names and types from the code, the label and isOAuth(). Hosts and ports are copied as they are,
 * so a preset without them passes on empty optionals.
 */
#include "features/account/domain/provider_preset.h"

namespace {

ProviderPreset preset(const char *code, std::optional<QString> label = std::nullopt)
{
    ProviderPreset p;
    p.code = QString::fromLatin1(code);
    p.label = std::move(label);
    return p;
}

} // namespace

bool ProviderPreset::isOAuth() const
{
    // Tested for presence, not truth, so a forced false overrides the code as well.
    if (forceOauth)
        return *forceOauth;
    return code == QLatin1String("M365") || code == QLatin1String("GMAIL");
}

DiscoveredProvider ProviderPreset::toProvider(const QString &address) const
{
    const bool oauth = isOAuth();
    DiscoveredProvider p;
    p.emailAddress = address;
    if (label)
        p.provider = *label;
    else if (code == QLatin1String("M365"))
        p.provider = QStringLiteral("Microsoft");
    else if (code == QLatin1String("GMAIL"))
        p.provider = QStringLiteral("Google");
    else
        p.provider = code;
    // The account type has no POP3 form here: the POP3 preset gives account type IMAP with
    // transport POP3. Yahoo, whose code is IMAP, gets IMAP for both, and GMAIL gets GMAIL for
    // both.
    p.accountType = oauth ? code : QStringLiteral("IMAP");
    p.transportType = code == QLatin1String("POP3") ? code : oauth ? code : QStringLiteral("IMAP");
    p.authType = oauth ? QStringLiteral("OAUTH2") : QStringLiteral("PASSWORD");
    p.manualConfigRequired = false;
    p.oauthAvailable = oauth;
    p.imapHost = imapHost;
    p.imapPort = imapPort;
    p.smtpHost = smtpHost;
    p.smtpPort = smtpPort;
    return p;
}

ProviderPreset ProviderPreset::microsoft365()
{
    return preset("M365");
}

ProviderPreset ProviderPreset::outlook()
{
    ProviderPreset p = preset("M365");
    // The label replaces the name toProvider would derive from M365, while the code keeps the
    // Microsoft 365 account and transport types.
    p.label = kOutlookName;
    p.forceOauth = true;
    return p;
}

ProviderPreset ProviderPreset::gmail()
{
    return preset("GMAIL");
}

ProviderPreset ProviderPreset::yahoo()
{
    ProviderPreset p = preset("IMAP", QStringLiteral("Yahoo"));
    p.imapHost = QStringLiteral("imap.mail.yahoo.com");
    p.imapPort = 993;
    p.smtpHost = QStringLiteral("smtp.mail.yahoo.com");
    p.smtpPort = 465;
    return p;
}

ProviderPreset ProviderPreset::icloud()
{
    ProviderPreset p = preset("IMAP", QStringLiteral("iCloud"));
    p.imapHost = QStringLiteral("imap.mail.me.com");
    p.imapPort = 993;
    p.smtpHost = QStringLiteral("smtp.mail.me.com");
    p.smtpPort = 587;
    return p;
}

ProviderPreset ProviderPreset::imap()
{
    return preset("IMAP");
}

ProviderPreset ProviderPreset::pop()
{
    return preset("POP3");
}
