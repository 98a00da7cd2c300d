// What the ribbon's commands act on, derived from the folder list, the open folder's list
// holder and the open message each time one of them changes. A command captures the
// context of the moment its button was last refreshed.
#pragma once

#include "features/account/domain/folder.h"
#include "features/messages/domain/message_summary.h"

#include "kit/safe_html/outside_text.h"
#include <QList>
#include <QSet>

#include <QString>
#include <QStringList>

#include <optional>

struct FolderListLoaded;
struct MessageListLoaded;

namespace ribbon {

// The services and dialogs a command needs that may not exist in this build or this window;
// a command whose piece is missing stays disabled and says so.
struct RibbonCapabilities {
    bool compose = false;      // blank and pre-filled compose surfaces
    bool snoozeDialog = false; // the snooze time picker
    bool categories = false;   // the categories editor
    bool sweepDialog = false;  // the sweep dialog
    bool printing = false;     // the printable page
    bool immersive = false;    // the immersive reader page
    bool templates = false;    // the mail-template picker
    bool rules = false;        // the account repository that creates rules
    bool settings = false;     // the user-settings holder

    bool operator==(const RibbonCapabilities &) const = default;
};

// The list holder as the ribbon sees it: which folder it shows and its loaded state, if any.
struct ListHolderView {
    QString accountId;
    QString folderId;
    const MessageListLoaded *loaded = nullptr;
};

struct RibbonContext {
    std::optional<QString> accountId;
    std::optional<kit::OutsideText> ownAddress;
    QList<Folder> folders;
    std::optional<QString> archiveFolderId;
    std::optional<QString> junkFolderId;

    bool hasListHolder = false;
    QString listAccountId;
    QString listFolderId;
    bool listLoaded = false;
    QStringList listSelection; // in the list's order
    bool busy = false;

    std::optional<QString> openMessageId;
    QStringList target; // the selection, else the open message, else empty
    std::optional<MessageSummary> single;

    RibbonCapabilities can;

    static RibbonContext derive(const FolderListLoaded *folders, const std::optional<ListHolderView> &holder,
                                const std::optional<QString> &openMessageId, RibbonCapabilities capabilities);

    bool selectionActive() const { return !listSelection.isEmpty(); }
    bool targetAvailable() const { return !target.isEmpty() && !busy && listLoaded; }
    // The list holder's folder is the junk folder itself.
    bool showsJunk() const { return junkFolderId && hasListHolder && listFolderId == *junkFolderId; }

    bool operator==(const RibbonContext &) const = default;
};

} // namespace ribbon
