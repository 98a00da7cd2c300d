/*
 * Condenses the folder list, the list holder and the open message into one value that commands can
 * keep. The account part and the list part are filled in independently, so either may be absent.
 * The target is settled after both, and the single message last, because it depends on the target.
 */
#include "app/shell/ribbon/ribbon_context.h"

#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/message_list_state.h"

namespace ribbon {

namespace {

// An empty id counts as no folder, so a value here can be used as a destination.
std::optional<QString> idOf(const std::optional<Folder> &folder)
{
    if (!folder || folder->id.isEmpty())
        return std::nullopt;
    return folder->id;
}

// The selected ids in the order the list shows them, so commands that walk the target one
// message at a time do it top to bottom.
QStringList orderedSelection(const MessageListLoaded &list)
{
    // Messages in both lists are taken once. With messages a, b, pinned c, a and selected c, a, z
    // the result is a, c, z.
    QStringList out;
    for (const MessageSummary &m : list.messages)
        if (list.selectedIds.contains(m.id) && !out.contains(m.id))
            out << m.id;
    for (const MessageSummary &m : list.pinned)
        if (list.selectedIds.contains(m.id) && !out.contains(m.id))
            out << m.id;
    // Selected ids found in neither list stay in the target; sorting them makes their order
    // repeatable, so equal inputs compare equal.
    QStringList rest(list.selectedIds.begin(), list.selectedIds.end());
    rest.sort();
    for (const QString &id : rest)
        if (!out.contains(id))
            out << id;
    return out;
}

std::optional<MessageSummary> findIn(const MessageListLoaded &list, const QString &id)
{
    for (const MessageSummary &m : list.messages)
        if (m.id == id)
            return m;
    for (const MessageSummary &m : list.pinned)
        if (m.id == id)
            return m;
    return std::nullopt;
}

} // namespace

RibbonContext RibbonContext::derive(const FolderListLoaded *folders,
                                    const std::optional<ListHolderView> &holder,
                                    const std::optional<QString> &openMessageId,
                                    RibbonCapabilities capabilities)
{
    RibbonContext c;
    c.can = capabilities;
    c.openMessageId = openMessageId;
    if (folders) {
        c.accountId = folders->accountId;
        c.ownAddress = folders->emailAddress;
        c.folders = folders->folders;
        c.archiveFolderId = idOf(folders->archiveFolder());
        c.junkFolderId = idOf(folders->junkFolder());
    }
    if (holder) {
        c.hasListHolder = true;
        c.listAccountId = holder->accountId;
        c.listFolderId = holder->folderId;
        if (holder->loaded) {
            c.listLoaded = true;
            c.listSelection = orderedSelection(*holder->loaded);
            c.busy = holder->loaded->bulkBusy;
        }
    }
    // A selection takes precedence over the open message, and an empty open id counts as none.
    if (!c.listSelection.isEmpty())
        c.target = c.listSelection;
    else if (openMessageId && !openMessageId->isEmpty())
        c.target = {*openMessageId};
    // An open message that the loaded list does not hold leaves `single` empty.
    if (c.target.size() == 1 && holder && holder->loaded)
        c.single = findIn(*holder->loaded, c.target.first());
    return c;
}

} // namespace ribbon
