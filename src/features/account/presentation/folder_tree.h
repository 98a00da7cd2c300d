// The rows of the folder pane: favourites, the folder tree in its fixed order with the
// placeholder rows for common folders the account lacks, and the links.
#pragma once

#include "features/account/domain/folder.h"

#include <QList>
#include <QString>

#include <optional>

struct FolderTreeRow {
    int depth = 0;
    Folder folder;
};

// INBOX, DRAFTS, SENT, TRASH, SPAM/JUNK, ARCHIVE, then the user's folders by position.
int outlookRank(const Folder &folder);
// Depth-first from the roots (a parent that is not in the list makes a root), each group
// by rank then position; no descent below depth 8; whatever the walk missed (deeper
// folders, parent cycles) comes last at depth 0, in list order.
QList<FolderTreeRow> treeOrder(const QList<Folder> &folders);

struct FolderPlaceholder {
    const char *fixedName;
    const char *anchorType;
    const char *route; // nullptr: a folder to create
    const char *icon;
};
// In table order; the index is the row's number in its key.
const QList<FolderPlaceholder> &folderPlaceholders();

struct FolderPaneRow {
    enum Kind {
        FavoritesHeader,
        FavoriteTile,
        SectionDivider,
        FoldersHeader,
        FolderTile,
        PlaceholderTile,
        SnoozedLink,
        NewGroupLink,
        AddAccountLink
    };
    Kind kind;
    int depth = 0;
    std::optional<Folder> folder; // favourite and folder rows
    int placeholder = -1;         // placeholder rows
};

// The local outbox placeholder; `outboxWaiting` (messages wait in the local outbox) shows it
// whatever the folders are, collapsed tree included, so refused mail is never out of sight.
constexpr int kOutboxPlaceholder = 1;
QList<FolderPaneRow> folderPaneRows(const QList<Folder> &folders, bool favoritesExpanded,
                                    bool foldersExpanded, bool outboxWaiting = false);
