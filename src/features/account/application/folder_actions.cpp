/*
 * Carries out what the user asked of the folder list and turns each outcome into a notice text. An
 * action takes a guarded pointer to the list cubit and, where it reports something, a copy of the
 * services, then awaits the cubit or a callback. After that await it relies on those locals,
 * because the actions object may be gone, and tests the guarded pointer again before using the
 * cubit. The list changes themselves, and undoing them after a refusal, are the cubit's work; what
 * happens here is choosing the text and asking for fresh counts.
 */
#include "features/account/application/folder_actions.h"

#include "core/error/app_error_text.h"
#include "core/realtime/mail_refresh_bus.h"
#include "features/account/application/folder_list_cubit.h"

namespace {

// The fixed text guesses the cause (a name already used): it stays for that cause and for a
// refusal made before any request; another cause is named.
QString failureText(const FolderChange &change, const AppL10n &t, const QString &fixed,
                    QString (AppL10n::*because)(const QString &) const)
{
    // A change without an error was turned down before any request, so there is no cause to name.
    // A conflict gets the fixed text, while a timeout, for example, goes on to the text that names
    // its cause.
    if (!change.error || change.error->kind() == AppErrorKind::conflict)
        return fixed;
    return (t.*because)(appErrorText(*change.error, t));
}

} // namespace

// The cubit is not owned: the QPointer member turns null when it is destroyed, which is why the
// actions test it before use.
FolderActions::FolderActions(FolderListCubit *folders, Services services)
    : folders_(folders), services_(std::move(services))
{}

void FolderActions::notify(const QString &text) const
{
    // Calling an empty std::function throws, so a missing sink has to be skipped here.
    if (services_.notice)
        services_.notice(text);
}

AppL10n FolderActions::texts() const
{
    return services_.texts();
}

QCoro::Task<> FolderActions::markRead(Folder folder)
{
    QPointer<FolderListCubit> folders = folders_;
    if (!folders || !folders->loaded() || !folders->loaded()->accountId || !services_.markFolderRead)
        co_return;
    // Copied out before the wait, since loaded() points into a state that a later emit replaces.
    const QString accountId = *folders->loaded()->accountId;
    // Copies: the pane (and these actions) may go away while the server works.
    const Services services = services_;
    int marked = 0;
    try {
        marked = co_await services.markFolderRead(accountId, folder.id);
    } catch (...) {
        // The shown counts have not been touched yet at this point, so a failure has nothing to
        // undo.
        if (services.notice) {
            const AppL10n t = services.texts();
            services.notice(t.folderMarkReadFailedBecause(appErrorText(AppError::fromCurrent(), t)));
        }
        co_return;
    }
    // Folder ids are unique per account only: when the user switched accounts while the
    // server worked, the counts shown now are another account's and are left alone.
    const bool sameAccount = folders && folders->loaded() && folders->loaded()->accountId == accountId;
    // Takes off what the row showed at the click, not what it shows now. With 5 unread at the
    // click and 7 by the time the server answers, 7 - 5 leaves the 2 that came in meanwhile.
    if (sameAccount)
        folders->adjustUnread(folder.id, -folder.unreadCount);
    // Told even after an account switch, because the messages were marked on the server either
    // way.
    if (services.refresh)
        services.refresh->notifyListeners();
    // Replaces the estimate above with the server's own counts.
    if (sameAccount)
        co_await folders->refreshFolders();
    // A folder that had nothing to mark produces no notice.
    if (marked > 0 && services.notice)
        services.notice(services.texts().folderMarkedRead(marked));
}

QCoro::Task<> FolderActions::createFolder(QString name, std::optional<Folder> parent)
{
    // Taken before the wait, so a refusal can still be reported once this object is gone.
    const Services services = services_;
    const std::optional<QString> failure = co_await tryCreateFolder(std::move(name), std::move(parent));
    if (failure && services.notice)
        services.notice(*failure);
}

// An empty answer covers three cases: the folder was made, the name was blank, or the cubit is
// gone. A caller that needs to tell them apart must check the name itself.
QCoro::Task<std::optional<QString>> FolderActions::tryCreateFolder(QString name, std::optional<Folder> parent)
{
    QPointer<FolderListCubit> folders = folders_;
    if (!folders || name.trimmed().isEmpty())
        co_return std::nullopt;
    const Services services = services_;
    // Named first: g++ 12 mishandles a conditional temporary inside a co_await operand.
    std::optional<QString> parentId;
    if (parent)
        parentId = parent->id;
    // The name goes on untrimmed because createFolderChange trims it; the check above only filters
    // out blank names.
    const FolderChange change = co_await folders->createFolderChange(name, parentId);
    if (change.ok)
        co_return std::nullopt;
    const AppL10n t = services.texts();
    co_return failureText(change, t, t.folderCreateRootFailed(), &AppL10n::folderCreateFailedBecause);
}

QCoro::Task<> FolderActions::renameFolder(Folder folder, QString name)
{
    const Services services = services_;
    const std::optional<QString> failure = co_await tryRenameFolder(std::move(folder), std::move(name));
    if (failure && services.notice)
        services.notice(*failure);
}

// Follows tryCreateFolder. A refusal made by the cubit before any request, such as for a folder
// missing from the list, also answers the fixed text.
QCoro::Task<std::optional<QString>> FolderActions::tryRenameFolder(Folder folder, QString name)
{
    QPointer<FolderListCubit> folders = folders_;
    if (!folders || name.trimmed().isEmpty())
        co_return std::nullopt;
    const Services services = services_;
    const FolderChange change = co_await folders->renameFolderChange(folder.id, name);
    if (change.ok)
        co_return std::nullopt;
    const AppL10n t = services.texts();
    co_return failureText(change, t, t.folderRenameFailed(), &AppL10n::folderRenameFailedBecause);
}

QCoro::Task<> FolderActions::deleteFolder(Folder folder)
{
    QPointer<FolderListCubit> folders = folders_;
    if (!folders)
        co_return;
    const Services services = services_;
    // The row leaves the list before the server answers, and the cubit puts it back on a refusal,
    // so only the notice is left to do here.
    const FolderChange change = co_await folders->deleteFolderChange(folder.id);
    if (change.ok || !services.notice)
        co_return;
    const AppL10n t = services.texts();
    services.notice(change.error ? t.folderDeleteFailedBecause(appErrorText(*change.error, t))
                                 : t.folderDeleteFailed());
}

// Gives no notice: the cubit flips the star at once and flips it back when the call fails.
QCoro::Task<> FolderActions::toggleFavorite(QString folderId)
{
    QPointer<FolderListCubit> folders = folders_;
    if (folders)
        co_await folders->toggleFavorite(folderId);
}

QCoro::Task<> FolderActions::createNamedFolder(QString fixedName)
{
    QPointer<FolderListCubit> folders = folders_;
    if (!folders)
        co_return;
    const Services services = services_;
    // The plain yes or no is enough, as both notices name the folder and neither gives a cause.
    const bool created = co_await folders->createFolder(fixedName);
    if (services.notice)
        services.notice(created ? services.texts().folderCreated(fixedName)
                                : services.texts().folderCreateFailed(fixedName));
}

bool FolderActions::acceptsDrop(const Folder &target, const std::optional<QString> &shownFolderId)
{
    // With no folder shown, every target accepts the drop.
    return !shownFolderId || *shownFolderId != target.id;
}

QCoro::Task<> FolderActions::dropMessage(MessageDropped onMessageDropped, QString messageId, Folder target,
                                         QString label)
{
    if (!onMessageDropped)
        co_return;
    QPointer<FolderListCubit> folders = folders_;
    const Services services = services_;
    FolderChange moved;
    try {
        moved = co_await onMessageDropped(messageId, target);
    } catch (...) {
        // A throw becomes an ordinary failed change, so both kinds of failure share the branch
        // below.
        moved = FolderChange{false, AppError::fromCurrent()};
    }
    if (!moved.ok) {
        if (services.notice) {
            const AppL10n texts = services.texts();
            services.notice(moved.error ? texts.folderMoveFailedBecause(appErrorText(*moved.error, texts))
                                        : texts.folderMoveFailed());
        }
        co_return;
    }
    if (services.notice)
        services.notice(services.texts().folderMovedTo(label));
    // Only the target's counts are asked for again; the source folder is not refreshed here.
    if (folders)
        co_await folders->refreshFolder(target.id);
}

QCoro::Task<> FolderActions::addAccount(AddAccountDialog openDialog)
{
    if (!openDialog)
        co_return;
    QPointer<FolderListCubit> folders = folders_;
    const std::optional<QString> added = co_await openDialog();
    if (!added || !folders)
        co_return;
    // The reload must come before selectAccount, which ignores an id that is not among the loaded
    // accounts.
    co_await folders->load();
    if (!folders)
        co_return;
    folders->selectAccount(*added);
    // Must follow the selection, because the sync reads the shown account as soon as it starts.
    folders->syncSelectedAccount(); // started, not awaited
}
