/*
 * Keeps the contacts of one account, the default one or else the first, as a loading, loaded or
 * error state. load() fetches them, and a generation number makes sure that only the latest load
 * reaches the state. Adding and updating mark the list busy, send the change and reload; removing
 * filters the list in place. Restoring, marking a favorite and importing need just a known account
 * and end with a reload.
 */
#include "features/account/application/contacts_cubit.h"

#include "features/account/data/account_repository.h"
#include "kit/shared_task.h"

#include <QPointer>

ContactsCubit::ContactsCubit(std::shared_ptr<AccountRepository> accountRepository)
    : kit::Cubit<ContactsState>(ContactsLoading{}), accounts_(std::move(accountRepository))
{}

QCoro::Task<> ContactsCubit::load()
{
    QPointer<ContactsCubit> self(this);
    // Each load takes a new number and compares it after its awaits. If load 1 is still waiting
    // when setScope() starts load 2, the late answer of load 1 finds 2 in loadGeneration_ and is
    // dropped.
    const quint64 generation = ++loadGeneration_;
    emitState(ContactsLoading{});
    auto accounts = accounts_;
    // Copied so that both list requests below use the same scope, even if setScope() runs
    // meanwhile.
    const std::optional<QString> scope = scope_;
    // The accounts are asked for first. The account of the last load is nearly always the one
    // chosen again: its list is asked for alongside, and comes one round trip sooner. Another
    // account's list is then asked for as usual; the early one is dropped, failure included.
    QCoro::Task<QList<MailAccount>> accountList = accounts->loadAccounts();
    const std::optional<QString> guess = accountId_;
    kit::SharedTask<QList<Contact>> early;
    if (guess)
        early = kit::SharedTask<QList<Contact>>::start(
            [accounts, id = *guess, scope] { return accounts->listContacts(id, scope); });
    try {
        const QList<MailAccount> list = co_await std::move(accountList);
        if (!self || generation != loadGeneration_)
            co_return;
        if (list.isEmpty()) {
            // With the account id gone, changes are refused until a later load finds an account.
            accountId_.reset();
            accountEmail_.reset();
            emitState(ContactsLoaded{});
            co_return;
        }
        const auto isDefault = std::find_if(list.begin(), list.end(),
                                            [](const MailAccount &a) { return a.isDefault; });
        const MailAccount &chosen = isDefault != list.end() ? *isDefault : list.first();
        accountId_ = chosen.id;
        accountEmail_ = chosen.emailAddress;
        QList<Contact> contacts;
        // The early list is used only if it was asked for the account now chosen; its failure then
        // surfaces here like that of a normal request.
        if (early.isValid() && chosen.id == guess)
            contacts = co_await early.get();
        else
            contacts = co_await accounts->listContacts(chosen.id, scope);
        if (!self || generation != loadGeneration_)
            co_return;
        emitState(ContactsLoaded{std::move(contacts), false});
    } catch (...) {
        const AppError error = AppError::fromCurrent();
        // The failure of an overtaken load is dropped as well, so it cannot replace a newer list.
        if (self && generation == loadGeneration_)
            emitState(ContactsError{error});
    }
}

QCoro::Task<> ContactsCubit::setScope(std::optional<QString> value)
{
    if (value == scope_)
        co_return;
    // Set before load(), which reads scope_ when it starts.
    scope_ = std::move(value);
    co_await load();
}

// Takes the busy flag as a lock: while one change runs, a second gets nothing and is refused. The
// returned copy is what the caller puts back on failure.
std::optional<ContactsLoaded> ContactsCubit::beginChange()
{
    const auto *loaded = std::get_if<ContactsLoaded>(&state());
    if (!loaded || loaded->busy || !accountId_)
        return std::nullopt;
    // Copied before emitting, because `loaded` points into the state that emitState() replaces.
    ContactsLoaded before = *loaded;
    emitState(before.copyWith(true));
    return before;
}

QCoro::Task<ContactsChange> ContactsCubit::changeThenReload(
    std::function<QCoro::Task<>(AccountRepository &, QString)> change)
{
    // A list that failed to load does not stop a change once the server answers again: the
    // list is asked for first, and its failure, if it fails again, is the change's.
    if (std::holds_alternative<ContactsError>(state())) {
        QPointer<ContactsCubit> self(this);
        co_await load();
        if (!self)
            co_return ContactsChange::refused();
        if (const auto *failed = std::get_if<ContactsError>(&state()))
            co_return ContactsChange::failed(failed->error);
    }
    const std::optional<ContactsLoaded> before = beginChange();
    // Refused while the list is loading, while another change runs, or without an account.
    if (!before)
        co_return ContactsChange::refused();
    QPointer<ContactsCubit> self(this);
    auto accounts = accounts_;
    try {
        // The callers' lambdas are coroutines that read their captures after suspending; `change`
        // is held in this coroutine's frame, which keeps those captures alive until the await
        // ends.
        co_await change(*accounts, *accountId_);
    } catch (...) {
        const AppError error = AppError::fromCurrent();
        // Puts back the list from before the change, no longer busy.
        if (self)
            emitState(before->copyWith(false));
        co_return ContactsChange::failed(error);
    }
    // The reload also ends the busy state, by emitting a new one.
    if (self)
        co_await load();
    co_return ContactsChange::done();
}

QCoro::Task<ContactsChange> ContactsCubit::add(QString emailAddress, Contact contact)
{
    // Captures by value, since the request outlives this statement.
    auto create = [emailAddress, contact](AccountRepository &accounts, QString accountId) -> QCoro::Task<> {
        co_await accounts.createContact(accountId, emailAddress, contact);
    };
    co_return co_await changeThenReload(create);
}

QCoro::Task<ContactsChange> ContactsCubit::update(QString id, Contact contact)
{
    auto change = [id, contact](AccountRepository &accounts, QString accountId) -> QCoro::Task<> {
        co_await accounts.updateContact(accountId, id, contact);
    };
    co_return co_await changeThenReload(change);
}

// Does without a reload: once the server has deleted the contact, it is filtered out of the
// current list.
QCoro::Task<bool> ContactsCubit::remove(QString id)
{
    const std::optional<ContactsLoaded> before = beginChange();
    if (!before)
        co_return false;
    QPointer<ContactsCubit> self(this);
    auto accounts = accounts_;
    try {
        co_await accounts->deleteContact(*accountId_, id);
    } catch (...) {
        if (self)
            emitState(before->copyWith(false));
        co_return false;
    }
    // Looked at again: a load may have replaced the list while the delete ran.
    if (self) {
        if (const auto *now = std::get_if<ContactsLoaded>(&state())) {
            QList<Contact> kept;
            for (const Contact &c : now->contacts)
                if (c.id != id)
                    kept << c;
            // Emitting with false releases the busy flag taken by beginChange().
            emitState(ContactsLoaded{std::move(kept), false});
        }
    }
    co_return true;
}

QCoro::Task<ContactsChange> ContactsCubit::restore(QString id)
{
    // Does not go through beginChange(), so it also works while the list is busy or failed to
    // load; a failure leaves the state as it was.
    if (!accountId_)
        co_return ContactsChange::refused();
    QPointer<ContactsCubit> self(this);
    auto accounts = accounts_;
    try {
        co_await accounts->restoreContact(*accountId_, id);
    } catch (...) {
        co_return ContactsChange::failed(AppError::fromCurrent());
    }
    if (self)
        co_await load();
    co_return ContactsChange::done();
}

QCoro::Task<ContactsChange> ContactsCubit::setFavorite(QString id, bool value)
{
    // Same path as restore(): no busy state, and the new value shows once the reload is done.
    if (!accountId_)
        co_return ContactsChange::refused();
    QPointer<ContactsCubit> self(this);
    auto accounts = accounts_;
    try {
        co_await accounts->setContactFavorite(*accountId_, id, value);
    } catch (...) {
        co_return ContactsChange::failed(AppError::fromCurrent());
    }
    if (self)
        co_await load();
    co_return ContactsChange::done();
}

QCoro::Task<ContactsImportResult> ContactsCubit::importContacts(QList<Contact> contacts)
{
    ContactsImportResult result;
    if (!accountId_)
        co_return result;
    QPointer<ContactsCubit> self(this);
    auto accounts = accounts_;
    // Fixed for the whole import, so a load that picks another account midway does not split the
    // cards between two.
    const QString accountId = *accountId_;
    for (const Contact &card : contacts) {
        try {
            co_await accounts->createContact(accountId, card.addressToWrite(), card);
            ++result.created;
        } catch (...) {
            const AppError error = AppError::fromCurrent();
            // One bad card does not stop the rest. Of five cards, one already known and one cut
            // off by the network give created 3, conflicts 1, failures 1, with the network error
            // as firstFailure.
            if (error.kind() == AppErrorKind::conflict) {
                ++result.conflicts;
            } else {
                ++result.failures;
                if (!result.firstFailure)
                    result.firstFailure = error;
            }
        }
        // If the cubit has gone, the remaining cards are not sent and the counts so far are
        // returned.
        if (!self)
            co_return result;
    }
    // One reload for the whole import rather than one per card.
    co_await load();
    co_return result;
}
