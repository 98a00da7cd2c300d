/*
 * Wraps the shared folder-list cubit for the mail window, answering questions from its loaded
 * state and starting its loads. Each reader falls back to nothing or zero when there is no cubit
 * or no loaded list, so callers need no check of their own. Loads run detached, and their results
 * show up through the changed signal, which relays the cubit's own.
 */
#include "app/shell/shell_folder_list.h"

#include "features/account/application/folder_list_cubit.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShellFolderList, "ShellFolderList")

ShellFolderList::ShellFolderList(std::shared_ptr<FolderListCubit> cubit, QObject *parent)
    : QObject(parent), cubit_(std::move(cubit))
{
    if (cubit_)
        connect(cubit_.get(), &kit::CubitBase::changed, this, &ShellFolderList::changed);
}

QObject *ShellFolderList::sharedObject() const
{
    return cubit_.get();
}

ShellFolderList::~ShellFolderList()
{
    // Closed explicitly, since other shared owners may keep the object alive beyond this wrapper.
    if (cubit_)
        cubit_->close();
}

std::optional<QString> ShellFolderList::loadedAccountId() const
{
    if (!cubit_ || !cubit_->loaded())
        return std::nullopt;
    return cubit_->loaded()->accountId;
}

std::optional<QString> ShellFolderList::addressOfAccount(const QString &accountId) const
{
    const FolderListLoaded *loaded = cubit_ ? cubit_->loaded() : nullptr;
    if (!loaded)
        return std::nullopt;
    return addressToMatch(loaded->accounts, accountId);
}

std::optional<ResolvedFolder> ShellFolderList::resolve(const QString &token) const
{
    const FolderListLoaded *loaded = cubit_ ? cubit_->loaded() : nullptr;
    // A loaded list can lack a current account, and the result needs both ids.
    if (!loaded || !loaded->accountId)
        return std::nullopt;
    // Upper case serves only the two comparisons; other tokens are passed on as given.
    const QString upper = token.toUpper();
    // The snoozed and outbox lists are views of the inbox.
    const std::optional<Folder> folder = upper == QLatin1String("SNOOZED") || upper == QLatin1String("OUTBOX")
                                             ? loaded->folderByType(QStringLiteral("INBOX"))
                                             : loaded->folderByToken(token);
    // A folder without an id cannot be addressed, so it counts as not found.
    if (!folder || folder->id.isEmpty())
        return std::nullopt;
    return ResolvedFolder{*loaded->accountId, folder->id};
}

int ShellFolderList::inboxUnreadCount() const
{
    const FolderListLoaded *loaded = cubit_ ? cubit_->loaded() : nullptr;
    if (!loaded)
        return 0;
    const std::optional<Folder> inbox = loaded->folderByType(QStringLiteral("INBOX"));
    return inbox ? inbox->unreadCount : 0;
}

void ShellFolderList::load()
{
    if (cubit_)
        kit::startDetached(cubit_->load(), lcShellFolderList());
}

void ShellFolderList::refreshFolders()
{
    if (cubit_)
        kit::startDetached(cubit_->refreshFolders(), lcShellFolderList());
}

void ShellFolderList::adjustUnread(const QString &folderId, int delta)
{
    if (cubit_)
        cubit_->adjustUnread(folderId, delta);
}
