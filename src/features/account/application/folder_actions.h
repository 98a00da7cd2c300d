// What the folder pane's controls do once the user has asked and confirmed: each action
// calls the folder-list holder (or the message service) and reports its outcome as a short
// notice with a catalogue text. Dialogs stay with the views (FolderActionsMenu).
#pragma once

#include "features/account/application/folder_list_cubit.h"
#include "features/account/domain/folder.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FolderListCubit;
class MailRefreshBus;

class FolderActions {
public:
    // Marks every message of a folder read on the server; the number it marked.
    using MarkFolderRead = std::function<QCoro::Task<int>(QString accountId, QString folderId)>;
    // Moves a dragged message to a folder (the sidebar's input); true when it moved.
    using MessageDropped = std::function<QCoro::Task<FolderChange>(QString messageId, Folder target)>;
    // Opens the add-account dialog; the new account's id, or nothing when the user left.
    using AddAccountDialog = std::function<QCoro::Task<std::optional<QString>>()>;
    using NoticeSink = std::function<void(const QString &text)>;
    using Texts = std::function<AppL10n()>;

    struct Services {
        MarkFolderRead markFolderRead;           // absent: mark read does nothing
        std::shared_ptr<MailRefreshBus> refresh; // optional
        NoticeSink notice;
        Texts texts;
    };

    FolderActions(FolderListCubit *folders, Services services);

    // `folder` as its row showed it (its unread count is taken off at once).
    QCoro::Task<> markRead(Folder folder);
    // A blank name does nothing; a refusal says so, a success says nothing.
    QCoro::Task<> createFolder(QString name, std::optional<Folder> parent = std::nullopt);
    QCoro::Task<> renameFolder(Folder folder, QString name);
    // The same, answering the refusal's text (its cause included) instead of saying it: for a
    // name prompt that stays until the folder is made. Nothing when done or when blank.
    QCoro::Task<std::optional<QString>> tryCreateFolder(QString name,
                                                        std::optional<Folder> parent = std::nullopt);
    QCoro::Task<std::optional<QString>> tryRenameFolder(Folder folder, QString name);
    // After the user confirmed; a refusal puts the folder back (the holder does) and says so.
    QCoro::Task<> deleteFolder(Folder folder);
    QCoro::Task<> toggleFavorite(QString folderId);
    // A placeholder row: a top-level folder with its fixed name, whatever the language.
    QCoro::Task<> createNamedFolder(QString fixedName);
    // The shown folder's row refuses drops; every other row takes them.
    static bool acceptsDrop(const Folder &target, const std::optional<QString> &shownFolderId);
    // `label` is how the row names the folder.
    QCoro::Task<> dropMessage(MessageDropped onMessageDropped, QString messageId, Folder target,
                              QString label);
    // After a new account was added: reload, show it and start its sync without waiting.
    QCoro::Task<> addAccount(AddAccountDialog openDialog);

    // A short notice through the pane's notice service.
    void notify(const QString &text) const;

private:
    AppL10n texts() const;

    QPointer<FolderListCubit> folders_;
    Services services_;
};
