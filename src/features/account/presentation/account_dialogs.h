// The dialogs around an account of the folder pane: the disconnect confirmation, the refusal
// to disconnect an account that carries shared mailboxes, and the credentials prompt.
#pragma once

#include "features/account/domain/mail_account.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QWidget;

// The accounts of the list reached through `account` (their delegatedParentId is its id).
QList<MailAccount> sharedMailboxesCarriedBy(const MailAccount &account, const QList<MailAccount> &accounts);
QCoro::Task<> showSharedMailboxesBlockDialog(QWidget *context, MailAccount account,
                                             QList<MailAccount> sharedMailboxes);
// True only when the user confirmed.
QCoro::Task<bool> confirmAccountDisconnect(QWidget *context, QString emailAddress);
// The typed password, as typed; nothing when cancelled.
QCoro::Task<std::optional<QString>> askAccountCredentials(QWidget *context);
