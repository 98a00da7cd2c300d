// One mailbox the user reaches through the suite: the suite's own or an external one.
#pragma once

#include "features/account/domain/folder.h"
#include "features/account/domain/transport_capabilities.h"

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
    QString emailAddress;
    std::optional<QString> displayName;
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

    bool operator==(const MailAccount &) const = default;
};
