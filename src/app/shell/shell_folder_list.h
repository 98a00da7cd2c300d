// What the mail window reads and drives of its folder-list holder: the loaded account, the
// folder a route token stands for, the INBOX unread count, reloads and unread adjustments.
#pragma once

#include "app/shell/mail_body.h"
#include "core/widgets/provided.h"

#include <QObject>

#include <memory>
#include <optional>

class FolderListCubit;

// Provides the folder-list holder to the views of the mail window.
class ShellFolderList : public QObject, public ProvidesShared {
    Q_OBJECT
public:
    explicit ShellFolderList(std::shared_ptr<FolderListCubit> cubit, QObject *parent = nullptr);
    ~ShellFolderList() override;

    FolderListCubit *cubit() const { return cubit_.get(); }
    QObject *sharedObject() const override;

    // The current account of a loaded list; std::nullopt while it is not loaded.
    std::optional<QString> loadedAccountId() const;
    // The address of one of the loaded accounts.
    std::optional<QString> addressOfAccount(const QString &accountId) const;
    // "SNOOZED" and "OUTBOX" (any case) live on the INBOX id.
    std::optional<ResolvedFolder> resolve(const QString &token) const;
    int inboxUnreadCount() const;

    void load();
    void refreshFolders();
    void adjustUnread(const QString &folderId, int delta);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<FolderListCubit> cubit_;
};
