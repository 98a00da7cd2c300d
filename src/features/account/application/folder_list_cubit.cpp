/*
 * Holds the folder list of one shown account and keeps it in step with the server. load() fills
 * accounts_ and picks the account to show; later operations emit changed copies of the loaded
 * state. Favourite, rename and delete show their result first and undo it when the call fails,
 * while create waits for the server's answer. Each operation notes the account id before its
 * request and changes the shown list afterwards only if that account is still shown. A QPointer to
 * the cubit and a local copy of the repository pointer let a coroutine finish after the cubit is
 * destroyed.
 */
#include "features/account/application/folder_list_cubit.h"

#include "features/account/application/account_disconnect_service.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/data/account_repository.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcFolderList, "FolderListCubit")

AppError noShownAccount()
{
    return AppError(AppErrorKind::unknown);
}

// Applies the change to the folder with this id and keeps the order of the list. An id that is no
// longer there yields an equal list, so a late answer for a vanished folder adds nothing.
template<class Fn>
QList<Folder> mapFolders(const QList<Folder> &folders, const QString &folderId, Fn change)
{
    QList<Folder> out;
    out.reserve(folders.size());
    for (const Folder &f : folders)
        out.append(f.id == folderId ? change(f) : f);
    return out;
}

// The pointer leads into the list passed in. Callers copy what they need from it before they emit
// a new state.
const Folder *findFolder(const QList<Folder> &folders, const QString &folderId)
{
    for (const Folder &f : folders)
        if (f.id == folderId)
            return &f;
    return nullptr;
}

} // namespace

// Ignores case. JUNK is not among these types, so a folder of that type is addressed by its id.
bool isWellKnownFolderType(const QString &type)
{
    static const QStringList known{QStringLiteral("INBOX"), QStringLiteral("DRAFTS"),
                                   QStringLiteral("SENT"),  QStringLiteral("ARCHIVE"),
                                   QStringLiteral("SPAM"),  QStringLiteral("TRASH")};
    return known.contains(type.toUpper());
}

// Folder ids differ between accounts, while a well-known type means the same in each, so a token
// made from a type still resolves after an account switch. folderByToken is the way back.
QString folderRouteToken(const Folder &folder)
{
    return isWellKnownFolderType(folder.type) ? folder.type : folder.id;
}

FolderListLoaded FolderListLoaded::of(const MailAccount &account, QList<MailAccount> accounts,
                                      bool fellBackToDefault)
{
    FolderListLoaded v;
    v.fellBackToDefault = fellBackToDefault;
    v.folders = account.folders;
    v.accounts = std::move(accounts);
    v.isExternal = account.isExternal();
    v.accountId = account.id;
    v.quotaBytes = account.quotaBytes;
    v.usedBytes = account.usedBytes;
    v.emailAddress = account.emailAddress;
    v.capabilities = account.capabilities;
    return v;
}

// Everything except the folders is carried over, including the mark that the list came from the
// cache.
FolderListLoaded FolderListLoaded::copyWith(QList<Folder> newFolders) const
{
    FolderListLoaded copy = *this;
    copy.folders = std::move(newFolders);
    return copy;
}

// When several folders share a type, the first in list order is returned.
std::optional<Folder> FolderListLoaded::folderByType(const QString &type) const
{
    const QString wanted = type.toUpper();
    for (const Folder &f : folders)
        if (f.type.toUpper() == wanted)
            return f;
    return std::nullopt;
}

// Tries a well-known type, then an id, then any other type. INBOX thus finds the inbox even if
// some folder has that word as its id, while JUNK is compared with the ids first and matched as a
// type last.
std::optional<Folder> FolderListLoaded::folderByToken(const std::optional<QString> &token) const
{
    if (!token)
        return std::nullopt;
    if (isWellKnownFolderType(*token))
        if (auto byType = folderByType(*token))
            return byType;
    for (const Folder &f : folders)
        if (f.id == *token)
            return f;
    return folderByType(*token);
}

std::optional<Folder> FolderListLoaded::archiveFolder() const
{
    return folderByType(QStringLiteral("ARCHIVE"));
}

std::optional<Folder> FolderListLoaded::junkFolder() const
{
    // SPAM wins when an account has both; JUNK serves only as the fallback.
    if (std::optional<Folder> spam = folderByType(QStringLiteral("SPAM")))
        return spam;
    return folderByType(QStringLiteral("JUNK"));
}

// Starts in the loading state without asking for anything; load() must be called. A null clock is
// replaced by the current one.
FolderListCubit::FolderListCubit(std::shared_ptr<AccountRepository> accountRepository,
                                 std::shared_ptr<AccountSelectionStore> accountSelectionStore,
                                 std::shared_ptr<AccountDisconnectService> accountDisconnectService,
                                 std::shared_ptr<kit::Clock> clock)
    : kit::Cubit<FolderListState>(FolderListLoading{}), repository_(std::move(accountRepository)),
      selection_(std::move(accountSelectionStore)), disconnect_(std::move(accountDisconnectService)),
      clock_(clock ? std::move(clock) : kit::Clock::current())
{}

std::optional<QString> FolderListCubit::shownAccountId() const
{
    const FolderListLoaded *view = loaded();
    return view ? view->accountId : std::nullopt;
}

// The answer is null when another account, or no list, is shown. It points into the current state,
// so it has to be fetched again after every wait or emit.
const FolderListLoaded *FolderListCubit::shownFor(const QString &accountId) const
{
    const FolderListLoaded *view = loaded();
    return view && view->accountId == accountId ? view : nullptr;
}

// Changes only the emitted state. accounts_ keeps the folders of the last load or sync, and
// selectAccount shows those.
void FolderListCubit::emitFolders(QList<Folder> folders)
{
    if (const FolderListLoaded *view = loaded())
        emitState(view->copyWith(std::move(folders)));
}

// Picks the wanted account, else the first default one, else the first of all. accounts_ must not
// be empty, and load() checks that before calling. With accounts A and B, B being the default, a
// wanted C that is missing shows B and sets the fallback mark.
MailAccount FolderListCubit::showChosen(const std::optional<QString> &wanted, bool fromCache)
{
    const MailAccount *chosen = nullptr;
    for (const MailAccount &a : accounts_)
        if (wanted && a.id == *wanted && !chosen)
            chosen = &a;
    // Has to be worked out before the default is looked for, since chosen is no longer null after
    // that.
    const bool fellBack = wanted && !chosen;
    for (const MailAccount &a : accounts_)
        if (!chosen && a.isDefault)
            chosen = &a;
    if (!chosen)
        chosen = &accounts_.first();
    // Copied because chosen points into accounts_, while the caller needs an account of its own.
    const MailAccount shown = *chosen;
    FolderListLoaded next = FolderListLoaded::of(shown, accounts_, fellBack);
    next.fromCache = fromCache;
    emitState(next);
    return shown;
}

// Loads the accounts and shows one. If that fails, a list already on screen stays; otherwise the
// cached accounts are tried when the service could not be reached, and the error is shown last.
QCoro::Task<> FolderListCubit::load(std::optional<QString> removedAccountId)
{
    QPointer<FolderListCubit> self(this);
    const bool wasLoaded = loaded() != nullptr;
    // A list shown from the cache is replaced by the first answer of the service, as a first load would be.
    const bool wasLive = wasLoaded && !loaded()->fromCache;
    // A reload stays on the account being shown; the stored selection counts only while no list is
    // loaded.
    std::optional<QString> wanted = wasLoaded ? loaded()->accountId
                                              : (selection_ ? selection_->selectedAccountId() : std::nullopt);
    // Forgetting the removed account here, rather than failing to find it later, leads to the
    // default without setting the fallback mark.
    if (removedAccountId && wanted == removedAccountId)
        wanted.reset();
    // A reload keeps the present list visible instead of going back to the loading state.
    if (!wasLoaded)
        emitState(FolderListLoading{});
    auto repository = repository_;
    // Carried out of the catch block because C++ does not allow co_await inside a handler, and the
    // cache lookup below has to wait.
    std::optional<AppError> failure;
    try {
        QList<MailAccount> accounts = co_await repository->loadAccounts();
        if (!self)
            co_return;
        accounts_ = accounts;
        // No account is a valid result, shown as a loaded state without one. It must leave here,
        // because showChosen needs at least one account.
        if (accounts.isEmpty()) {
            emitState(FolderListLoaded{});
            co_return;
        }
        const MailAccount shown = showChosen(wanted, false);
        // Runs at most once for each cubit, and only after a real answer: a list from the cache
        // does not use up the startup sync. The flag is set before the sync starts, and the sync
        // is not awaited.
        if (!wasLive && !startupSyncDone_) {
            startupSyncDone_ = true;
            maybeStartupSync(shown);
        }
        co_return;
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    // A failed reload changes nothing on screen and reports nothing.
    if (!self || wasLoaded)
        co_return;
    // Only these two kinds mean that the service was not reached. Another error, such as a refused
    // request, is shown as it is and not hidden behind old data.
    const bool unreachable = failure->kind() == AppErrorKind::network
                             || failure->kind() == AppErrorKind::timeout;
    if (unreachable) {
        const QList<MailAccount> cached = co_await repository->cachedAccounts();
        if (!self)
            co_return;
        // A load that reached the service meanwhile wins.
        if (loaded())
            co_return;
        // An empty cache falls through to the error below.
        if (!cached.isEmpty()) {
            accounts_ = cached;
            showChosen(wanted, true);
            co_return;
        }
    }
    emitState(FolderListError{*failure});
}

// An account synced 90 seconds ago gives 90,000 and is skipped; one synced 150 seconds ago gives
// 150,000 and is synced, as is one with no sync time. A time in the future gives a negative number
// and is skipped too. The account is taken by value so that the coroutine owns it.
QCoro::Task<> FolderListCubit::maybeStartupSync(MailAccount account)
{
    // A sync in the last two minutes (or one stamped in the future) is recent enough.
    if (account.lastSyncAt && account.lastSyncAt->msecsTo(clock_->now()) < 120'000)
        co_return;
    co_await syncSelectedAccount();
}

// An empty answer means the sync succeeded, or that the cubit went away during it. The account is
// fixed at the start, so a switch during the wait does not change which one is synced.
QCoro::Task<std::optional<AppError>> FolderListCubit::syncSelectedAccount()
{
    const std::optional<QString> accountId = shownAccountId();
    if (!accountId)
        co_return noShownAccount();
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    try {
        const QList<Folder> folders = co_await repository->syncFolders(*accountId);
        if (!self)
            co_return std::nullopt;
        // The kept accounts are updated first, whichever account is shown, so that switching back
        // later shows the synced folders.
        for (MailAccount &a : accounts_)
            if (a.id == *accountId)
                a = a.copyWith(folders);
        // Another account may be shown by now: then only the kept accounts change.
        if (shownFor(*accountId)) {
            for (const MailAccount &a : accounts_)
                if (a.id == *accountId) {
                    emitState(FolderListLoaded::of(a, accounts_));
                    break;
                }
        }
    } catch (...) {
        co_return AppError::fromCurrent();
    }
    co_return std::nullopt;
}

// Shows the folders already held in accounts_, without a request. An unknown id changes neither
// the view nor the stored selection.
void FolderListCubit::selectAccount(const QString &accountId)
{
    for (const MailAccount &a : accounts_) {
        if (a.id == accountId) {
            if (selection_)
                selection_->select(accountId);
            emitState(FolderListLoaded::of(a, accounts_));
            return;
        }
    }
}

void FolderListCubit::adjustUnread(const QString &folderId, int delta)
{
    const FolderListLoaded *view = loaded();
    // A zero change returns early so that no needless state is emitted.
    if (!view || delta == 0)
        return;
    emitFolders(mapFolders(view->folders, folderId, [delta](const Folder &f) {
        // The count stops at zero: 3 unread with a change of -5 gives 0. The two empty arguments
        // leave the favourite flag and the name alone.
        return f.copyWith(std::nullopt, std::nullopt, qMax(0, f.unreadCount + delta));
    }));
}

// Replaces the shown folders with the server's list. Failures are logged and not passed on, so
// callers may await this without a handler.
QCoro::Task<> FolderListCubit::refreshFolders()
{
    const std::optional<QString> accountId = shownAccountId();
    if (!accountId)
        co_return;
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    try {
        QList<Folder> folders = co_await repository->loadFolders(*accountId);
        // The cubit may have been destroyed, closed or moved to another account during the wait;
        // in each case the answer is dropped.
        if (self && !isClosed() && shownFor(*accountId))
            emitFolders(std::move(folders));
    } catch (...) {
        // A background refresh: the folders stay as last shown until the next event or reload.
        qCInfo(lcFolderList).noquote()
            << "Actualisation des dossiers en echec :" << AppError::fromCurrent().logSummary();
    }
}

QCoro::Task<> FolderListCubit::refreshFolder(QString folderId)
{
    const std::optional<QString> accountId = shownAccountId();
    if (!accountId)
        co_return;
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    try {
        const Folder folder = co_await repository->loadFolder(*accountId, folderId);
        // Swaps in the one fresh folder and leaves the others alone. If the folder has left the
        // list meanwhile, it is not added again.
        if (self && !isClosed())
            if (const FolderListLoaded *view = shownFor(*accountId))
                emitFolders(mapFolders(view->folders, folderId, [&](const Folder &) { return folder; }));
    } catch (...) {
        // As for the whole list: the folder keeps its last counts.
        qCInfo(lcFolderList).noquote()
            << "Actualisation des dossiers en echec :" << AppError::fromCurrent().logSummary();
    }
}

QCoro::Task<> FolderListCubit::toggleFavorite(QString folderId)
{
    const FolderListLoaded *view = loaded();
    if (!view || !view->accountId)
        co_return;
    const Folder *folder = findFolder(view->folders, folderId);
    if (!folder)
        co_return;
    // The id and the new value are copied before the emit, which replaces the state that view and
    // folder point into.
    const QString accountId = *view->accountId;
    const bool favorite = !folder->isFavorite;
    emitFolders(mapFolders(view->folders, folderId, [&](const Folder &f) { return f.copyWith(favorite); }));
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->setFolderFavorite(accountId, folderId, favorite);
    } catch (...) {
        // Starts from the list as it is now, not from the one before the request, so other changes
        // made meanwhile survive the undo.
        if (self)
            if (const FolderListLoaded *now = shownFor(accountId))
                emitFolders(mapFolders(now->folders, folderId,
                                       [&](const Folder &f) { return f.copyWith(!favorite); }));
    }
}

// This and the next two forms answer only whether the change was made, for callers that do not
// need the cause.
QCoro::Task<bool> FolderListCubit::deleteFolder(QString folderId)
{
    const FolderChange change = co_await deleteFolderChange(std::move(folderId));
    co_return change.ok;
}

QCoro::Task<bool> FolderListCubit::renameFolder(QString folderId, QString name)
{
    const FolderChange change = co_await renameFolderChange(std::move(folderId), std::move(name));
    co_return change.ok;
}

QCoro::Task<bool> FolderListCubit::createFolder(QString name, std::optional<QString> parentId)
{
    const FolderChange change = co_await createFolderChange(std::move(name), std::move(parentId));
    co_return change.ok;
}

// Takes the folder out of the list at once and puts it back if the server refuses. With no account
// shown or an unknown folder, it answers without a request and without an error.
QCoro::Task<FolderChange> FolderListCubit::deleteFolderChange(QString folderId)
{
    const FolderListLoaded *view = loaded();
    if (!view || !view->accountId)
        co_return FolderChange{};
    qsizetype index = -1;
    for (qsizetype i = 0; i < view->folders.size() && index < 0; ++i)
        if (view->folders[i].id == folderId)
            index = i;
    if (index < 0)
        co_return FolderChange{};
    const QString accountId = *view->accountId;
    // Keeps the whole folder and its position, since the undo needs both.
    const Folder removed = view->folders[index];
    QList<Folder> without = view->folders;
    without.removeAt(index);
    emitFolders(std::move(without));
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    std::optional<AppError> failure;
    try {
        co_await repository->deleteFolder(accountId, folderId);
        co_return FolderChange{true, std::nullopt};
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    // Back where it was, and only into the list of the account it came from.
    if (self)
        if (const FolderListLoaded *now = shownFor(accountId)) {
            QList<Folder> restored = now->folders;
            // The list may have become shorter during the wait. A folder removed from position 4
            // goes back into a list of 2 at position 2, its end.
            restored.insert(qBound(qsizetype(0), index, restored.size()), removed);
            emitFolders(std::move(restored));
        }
    co_return FolderChange{false, failure};
}

// Shows the new name before the server confirms it. A blank name, an unknown folder or the name it
// already has is refused without a request.
QCoro::Task<FolderChange> FolderListCubit::renameFolderChange(QString folderId, QString name)
{
    const QString trimmed = name.trimmed();
    const FolderListLoaded *view = loaded();
    if (trimmed.isEmpty() || !view || !view->accountId)
        co_return FolderChange{};
    const Folder *folder = findFolder(view->folders, folderId);
    if (!folder || folder->isNamed(trimmed))
        co_return FolderChange{};
    const QString accountId = *view->accountId;
    // Saved before the emit, because folder points into the state about to be replaced.
    const kit::OutsideText previous = folder->name;
    emitFolders(mapFolders(view->folders, folderId, [&](const Folder &f) {
        return f.copyWith(std::nullopt, kit::OutsideText(trimmed));
    }));
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    std::optional<AppError> failure;
    try {
        co_await repository->renameFolder(accountId, folderId, trimmed);
        co_return FolderChange{true, std::nullopt};
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    // Only the name is put back, so counts refreshed during the request are kept.
    if (self)
        if (const FolderListLoaded *now = shownFor(accountId))
            emitFolders(mapFolders(now->folders, folderId,
                                   [&](const Folder &f) { return f.copyWith(std::nullopt, previous); }));
    co_return FolderChange{false, failure};
}

// Nothing is shown ahead of the answer, because the new folder's id comes from the server. If the
// account was switched meanwhile, the change still counts as done but the folder is not added to
// the list now shown.
QCoro::Task<FolderChange> FolderListCubit::createFolderChange(QString name, std::optional<QString> parentId)
{
    const QString trimmed = name.trimmed();
    const std::optional<QString> accountId = shownAccountId();
    if (trimmed.isEmpty() || !accountId)
        co_return FolderChange{};
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    try {
        const Folder created = co_await repository->createFolder(*accountId, trimmed, parentId);
        if (self)
            if (const FolderListLoaded *now = shownFor(*accountId)) {
                QList<Folder> folders = now->folders;
                folders.append(created);
                emitFolders(std::move(folders));
            }
        co_return FolderChange{true, std::nullopt};
    } catch (...) {
        co_return FolderChange{false, AppError::fromCurrent()};
    }
}

// Stores the password first and syncs only if that worked, so the error returned may come from
// either step.
QCoro::Task<std::optional<AppError>> FolderListCubit::storeCredentialsAndSync(QString password)
{
    const std::optional<QString> accountId = shownAccountId();
    if (!accountId)
        co_return noShownAccount();
    QPointer<FolderListCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->storeImapCredentials(*accountId, password);
    } catch (...) {
        co_return AppError::fromCurrent();
    }
    if (!self)
        co_return std::nullopt;
    co_return co_await syncSelectedAccount();
}

// A failed disconnect returns its error and leaves the list as it is. After a success the accounts
// are loaded again, with the removed id passed along so that load() does not look for it.
QCoro::Task<std::optional<AppError>> FolderListCubit::disconnectAccount(QString accountId)
{
    QPointer<FolderListCubit> self(this);
    auto service = disconnect_;
    if (const auto failure = co_await service->disconnect(accountId))
        co_return failure;
    if (self)
        co_await load(accountId);
    co_return std::nullopt;
}
