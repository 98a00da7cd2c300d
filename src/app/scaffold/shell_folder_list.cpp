#include "app/scaffold/shell_folder_list.h"

#include "features/account/application/folder_list_cubit.h"

ShellFolderList::ShellFolderList(std::shared_ptr<FolderListCubit> cubit, QObject *parent)
    : QObject(parent), cubit_(std::move(cubit))
{
    if (cubit_)
        connect(cubit_.get(), &kit::CubitBase::changed, this, &ShellFolderList::changed);
}

ShellFolderList::~ShellFolderList()
{
    if (cubit_)
        cubit_->close();
}

// The folder list's loaded state comes with the accounts screen; until then the list
// stays loading and the window shows its no-folder layout.
std::optional<QString> ShellFolderList::loadedAccountId() const
{
    return std::nullopt;
}

std::optional<ResolvedFolder> ShellFolderList::resolve(const QString &) const
{
    return std::nullopt;
}

int ShellFolderList::inboxUnreadCount() const
{
    return 0;
}

void ShellFolderList::load() {}

void ShellFolderList::refreshFolders() {}

void ShellFolderList::adjustUnread(const QString &, int) {}
