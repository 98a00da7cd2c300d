/*
 * Turns a sender's address, exactly as received, into what the sender actions need: a bare
 * address, a domain, a search, a rules screen location or a blocking rule. The address parsing and
 * the rule body come from the account helpers, so matching here agrees with them.
 */
#include "features/messages/domain/message_sender.h"

#include "features/account/domain/mail_account.h"
#include "features/account/domain/mail_rule.h"
#include "features/settings/domain/trusted_sender.h"

#include <QSet>
#include <QUrl>

QString senderBareAddress(const kit::OutsideText &sender)
{
    return bareAddress(sender.rawForWire());
}

std::optional<QString> senderDomain(const kit::OutsideText &sender)
{
    return domainOf(sender.rawForWire());
}

QString senderSearch(const kit::OutsideText &sender)
{
    return QStringLiteral("from:") + sender.rawForWire();
}

QString senderRuleLocation(const kit::OutsideText &sender)
{
    return QStringLiteral("/rules?from=") + QString::fromLatin1(QUrl::toPercentEncoding(sender.rawForWire()));
}

QList<SenderToSearch> sendersToSearch(const QList<MessageSummary> &messages)
{
    QList<SenderToSearch> out;
    QSet<QString> seen;
    for (const MessageSummary &m : messages) {
        const QString address = m.fromAddress.rawForWire().trimmed();
        if (address.isEmpty() || seen.contains(address.toLower()))
            continue;
        seen.insert(address.toLower());
        out << SenderToSearch{kit::OutsideText(address),
                              m.fromName && !m.fromName->isEmpty() ? *m.fromName : m.fromAddress};
    }
    return out;
}

bool isFromSender(const MessageSummary &message, const kit::OutsideText &sender)
{
    return bareAddress(message.fromAddress.rawForWire()) == senderBareAddress(sender);
}

bool isOwnAddress(const std::optional<kit::OutsideText> &own, const kit::OutsideText &address)
{
    return isOwnAddress(own, address.rawForWire());
}

kit::OrderedJson blockSenderRule(const kit::OutsideText &sender, const QString &junkFolderId)
{
    return MailRule::blockingBody(sender.rawForWire(), junkFolderId);
}
