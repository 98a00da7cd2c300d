/*
 * Builds an account from the server's JSON, with its folders and capabilities, and answers
 * questions about its transport and address. Transport and sign-in names are compared in upper
 * case, so their casing does not matter. Addresses are compared on their raw text by isOwnAddress,
 * to which hasAddress delegates.
 */
#include "features/account/domain/mail_account.h"

#include "kit/json/json_reader.h"

#include <QJsonArray>

MailAccount MailAccount::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MailAccount");
    MailAccount a;
    a.id = r.requiredText(QStringLiteral("id"));
    a.accountType = r.requiredText(QStringLiteral("accountType"));
    a.transportType = r.requiredText(QStringLiteral("transportType"));
    a.authType = r.optionalText(QStringLiteral("authType"));
    a.delegatedParentId = r.optionalText(QStringLiteral("delegatedParentId"));
    a.emailAddress = kit::OutsideText(r.requiredText(QStringLiteral("emailAddress")));
    a.displayName = kit::outsideText(r.optionalText(QStringLiteral("displayName")));
    a.isDefault = r.boolean(QStringLiteral("isDefault"));
    a.quotaBytes = r.strictInteger(QStringLiteral("quotaBytes"));
    a.usedBytes = r.strictInteger(QStringLiteral("usedBytes"));
    for (const QJsonValue &v : r.array(QStringLiteral("folders"))) {
        // Checked first because toObject() turns a value of another type into an empty object,
        // which would hide the wrong type from Folder::fromJson.
        if (!v.isObject())
            r.fail(QStringLiteral("folders"), "must hold objects");
        a.folders.append(Folder::fromJson(v.toObject()));
    }
    if (const auto caps = r.optionalObject(QStringLiteral("capabilities")))
        a.capabilities = TransportCapabilities::fromJson(*caps);
    a.status = r.text(QStringLiteral("status"), QStringLiteral("CONNECTED"));
    a.lastSyncAt = r.textDate(QStringLiteral("lastSyncAt"));
    return a;
}

bool MailAccount::isExternal() const
{
    return transportType.toUpper() != QLatin1String("INTERNAL");
}

bool MailAccount::isOAuthTransport() const
{
    // An authType that is present decides alone: GMAIL with PASSWORD is not OAuth. The transport
    // is consulted just when authType is absent.
    if (authType)
        return authType->toUpper() == QLatin1String("OAUTH2");
    const QString transport = transportType.toUpper();
    return transport == QLatin1String("GMAIL") || transport == QLatin1String("M365");
}

MailAccount MailAccount::copyWith(QList<Folder> newFolders) const
{
    MailAccount copy = *this;
    copy.folders = std::move(newFolders);
    return copy;
}

bool MailAccount::hasAddress(const QString &address) const
{
    return isOwnAddress(emailAddress, address);
}

bool isOwnAddress(const std::optional<kit::OutsideText> &own, const QString &address)
{
    return own && own->rawForWire().trimmed().compare(address.trimmed(), Qt::CaseInsensitive) == 0;
}

std::optional<QString> addressToMatch(const QList<MailAccount> &accounts, const QString &accountId)
{
    // The first account with this id wins. An unknown id gives nullopt rather than an empty
    // string, which could equal a blank address.
    for (const MailAccount &account : accounts)
        if (account.id == accountId)
            return account.emailAddress.rawForWire();
    return std::nullopt;
}
