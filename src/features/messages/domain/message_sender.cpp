#include "features/messages/domain/message_sender.h"

#include "features/account/domain/mail_account.h"
#include "features/account/domain/mail_rule.h"
#include "features/settings/domain/trusted_sender.h"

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
