// The folder pane's menus and dialogs: the folder menu of a row, the folder-name dialog, the
// delete confirmation and the groups note. They ask and confirm; FolderActions acts.
#pragma once

#include "features/account/application/folder_actions.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QFlags>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace FolderActionsMenu {

enum class Entry { markRead = 1, newSubfolder = 2, rename = 4, remove = 8 };
Q_DECLARE_FLAGS(Entries, Entry)

// The menu of a row, with only the entries the row has, in their fixed order; each entry
// carries its text value ("markRead", "newSubfolder", "rename", "delete") as data and its
// key as object name. `onChosen` runs first when an entry is chosen (the row clears its
// menu-open flag). The caller owns the menu.
QMenu *build(QWidget *parent, const Folder &folder, Entries entries, FolderActions *actions,
             std::function<void()> onChosen = {});

// The folder pane's add button and a row's new-subfolder entry.
QCoro::Task<> newFolder(QWidget *context, FolderActions *actions, std::optional<Folder> parent = std::nullopt);
QCoro::Task<> renameFolder(QWidget *context, FolderActions *actions, Folder folder);
QCoro::Task<> deleteFolder(QWidget *context, FolderActions *actions, Folder folder);
// The groups link: an information dialog, nothing else.
QCoro::Task<> showGroupsNote(QWidget *context);

struct NameDialog {
    QString title;
    QString submitLabel;
    kit::OutsideText initialName;
    QString fieldKey;
    QString submitKey;
    QString dialogKey;
};
// The text as typed (even empty) when submitted; nothing when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askFolderName(QWidget *context, NameDialog dialog);

} // namespace FolderActionsMenu

Q_DECLARE_OPERATORS_FOR_FLAGS(FolderActionsMenu::Entries)
