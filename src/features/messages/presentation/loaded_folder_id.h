// The id of one of the folder list's special folders (archive, junk...), once the list is loaded.
#pragma once

#include "features/account/application/folder_list_cubit.h"

#include <QPointer>

#include <optional>

using SpecialFolderLookup = std::optional<Folder> (FolderListLoaded::*)() const;

inline std::optional<QString> loadedFolderId(const QPointer<FolderListCubit> &folders,
                                             SpecialFolderLookup lookup)
{
    const FolderListLoaded *loaded = folders ? folders->loaded() : nullptr;
    if (const std::optional<Folder> folder = loaded ? (loaded->*lookup)() : std::nullopt)
        return folder->id;
    return std::nullopt;
}
