// The dialogs around an account of the folder pane: the disconnect confirmation, the refusal
// to disconnect an account that carries shared mailboxes, and the credentials prompt.
#pragma once

#include "features/account/domain/mail_account.h"

#include <QCoroTask>
#include <QList>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The accounts of the list reached through `account` (their delegatedParentId is its id).
QList<MailAccount> sharedMailboxesCarriedBy(const MailAccount &account, const QList<MailAccount> &accounts);
QCoro::Task<> showSharedMailboxesBlockDialog(QWidget *context, MailAccount account,
                                             QList<MailAccount> sharedMailboxes);
// True only when the user confirmed.
QCoro::Task<bool> confirmAccountDisconnect(QWidget *context, QString emailAddress);
// Stores the typed password (as typed): nothing when stored, else the text that says why not.
using CredentialsSave = std::function<QCoro::Task<std::optional<QString>>(QString password)>;
// The credentials prompt: it stays, holding the password, until `save` stores it (true) or the
// person gives it up (false); a refusal is said in it.
QCoro::Task<bool> askAccountCredentials(QWidget *context, CredentialsSave save);
