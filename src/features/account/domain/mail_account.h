// One mailbox the user reaches through the suite: the suite's own or an external one.
#pragma once

#include "features/account/domain/folder.h"
#include "features/account/domain/transport_capabilities.h"
#include "kit/safe_html/outside_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct MailAccount {
    QString id;
    QString accountType;
    QString transportType;                    // "INTERNAL" for the suite's own mailbox
    std::optional<QString> authType;          // OAUTH2 or PASSWORD
    std::optional<QString> delegatedParentId; // a shared mailbox: the account it is reached through
    kit::OutsideText emailAddress;
    std::optional<kit::OutsideText> displayName;
    bool isDefault = false;
    qint64 quotaBytes = 0;
    qint64 usedBytes = 0;
    QList<Folder> folders;
    std::optional<TransportCapabilities> capabilities;
    QString status = QStringLiteral("CONNECTED");
    std::optional<QDateTime> lastSyncAt;

    static MailAccount fromJson(const QJsonObject &json);

    // Every consumer tells the suite's mailbox from external ones with this test alone.
    bool isExternal() const;
    bool isOAuthTransport() const;
    MailAccount copyWith(QList<Folder> folders) const;
    // Whether `address` is this account's, compared as written (case and surrounding blanks
    // aside), never through a shown form that drops characters.
    bool hasAddress(const QString &address) const;

    bool operator==(const MailAccount &) const = default;
};

// Whether `address` is the person's own address `own`, compared as written (case and
// surrounding blanks aside); false when the own address is unknown.
bool isOwnAddress(const std::optional<kit::OutsideText> &own, const QString &address);
// The address of the account `accountId` among `accounts`, as written, for comparing with an
// address the server sends: never to be shown.
std::optional<QString> addressToMatch(const QList<MailAccount> &accounts, const QString &accountId);
