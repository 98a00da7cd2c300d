// The contacts module's list for the user's default mailbox, and every change to the address
// book. Changes never throw: they answer false or what went wrong (or, for an import, what
// was created).
#pragma once

#include "features/account/application/contacts_state.h"
#include "kit/cubit.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AccountRepository;

class ContactsCubit : public kit::Cubit<ContactsState> {
public:
    explicit ContactsCubit(std::shared_ptr<AccountRepository> accountRepository);

    const std::optional<QString> &accountId() const { return accountId_; }
    const std::optional<kit::OutsideText> &accountEmail() const { return accountEmail_; }
    const std::optional<QString> &scope() const { return scope_; }

    QCoro::Task<> load();
    QCoro::Task<> setScope(std::optional<QString> value);
    QCoro::Task<ContactsChange> add(QString emailAddress, Contact contact);
    QCoro::Task<ContactsChange> update(QString id, Contact contact);
    QCoro::Task<bool> remove(QString id);
    // Refused (no error) before a list is loaded; else done, or failed with what went wrong.
    QCoro::Task<ContactsChange> restore(QString id);
    QCoro::Task<ContactsChange> setFavorite(QString id, bool value);
    // One create per card in order (a refused card is skipped), then one reload.
    QCoro::Task<ContactsImportResult> importContacts(QList<Contact> contacts);

private:
    // The loaded state a create, update or delete may start from, marked busy; nothing when
    // the change must be refused.
    std::optional<ContactsLoaded> beginChange();
    // One change at a time: the call, then the list loaded again; a refusal puts the list back.
    QCoro::Task<ContactsChange> changeThenReload(
        std::function<QCoro::Task<>(AccountRepository &, QString)> change);

    std::shared_ptr<AccountRepository> accounts_;
    std::optional<QString> accountId_;
    std::optional<kit::OutsideText> accountEmail_;
    std::optional<QString> scope_;
    // Only the newest load may emit: a scope change during a load must not leave the old
    // scope's cards under the new scope.
    quint64 loadGeneration_ = 0;
};
