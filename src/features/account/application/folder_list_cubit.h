// The shown account and its folders, for the mail window and every screen that needs the
// current account: loading, choosing and synchronising the account, unread counts, and the
// folder changes the sidebar makes (optimistic where the user expects an instant answer).
#pragma once

#include "core/error/app_error.h"
#include "features/account/domain/mail_account.h"
#include "kit/clock.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class AccountRepository;
class AccountSelectionStore;
class AccountDisconnectService;

struct FolderListLoading {};

struct FolderListError {
    AppError error;
};

struct FolderListLoaded {
    bool fellBackToDefault = false; // the wanted account is gone; another one is shown
    QList<Folder> folders;          // in the server's order
    QList<MailAccount> accounts;
    bool isExternal = false;
    std::optional<QString> accountId; // absent only when the user has no account
    qint64 quotaBytes = 0;            // 0: no quota
    qint64 usedBytes = 0;
    std::optional<kit::OutsideText> emailAddress;
    std::optional<TransportCapabilities> capabilities;
    // The accounts and folders come from the local cache: the service could not be reached.
    bool fromCache = false;

    static FolderListLoaded of(const MailAccount &account, QList<MailAccount> accounts,
                               bool fellBackToDefault = false);
    FolderListLoaded copyWith(QList<Folder> newFolders) const;

    // Route tokens: "INBOX" and the other well-known types by type (any case), any other
    // folder by its id, and "JUNK", "SNOOZED" or "OUTBOX" by type when the account has one.
    std::optional<Folder> folderByType(const QString &type) const;
    std::optional<Folder> folderByToken(const std::optional<QString> &token) const;
    // Where archiving sends a message; where junk goes: the SPAM folder, else a JUNK one.
    std::optional<Folder> archiveFolder() const;
    std::optional<Folder> junkFolder() const;
};

using FolderListState = std::variant<FolderListLoading, FolderListError, FolderListLoaded>;

// INBOX, DRAFTS, SENT, ARCHIVE, SPAM, TRASH in any case; JUNK is not one of them.
bool isWellKnownFolderType(const QString &type);
// The "<folder>" of "/mail/<folder>": the type as stored when well known, else the id.
QString folderRouteToken(const Folder &folder);

struct FolderChange {
    bool ok = false;
    std::optional<AppError> error;
};

class FolderListCubit : public kit::Cubit<FolderListState> {
public:
    FolderListCubit(std::shared_ptr<AccountRepository> accountRepository,
                    std::shared_ptr<AccountSelectionStore> accountSelectionStore,
                    std::shared_ptr<AccountDisconnectService> accountDisconnectService,
                    std::shared_ptr<kit::Clock> clock = {});

    const FolderListLoaded *loaded() const { return std::get_if<FolderListLoaded>(&state()); }

    // Never fails: a failure before anything was shown becomes FolderListError, later
    // ones leave the shown view alone. When the service cannot be reached before anything
    // was shown, the last kept account list is shown instead (marked `fromCache`), until a
    // later load reaches the service.
    QCoro::Task<> load(std::optional<QString> removedAccountId = std::nullopt);
    QCoro::Task<std::optional<AppError>> syncSelectedAccount();
    void selectAccount(const QString &accountId);
    void adjustUnread(const QString &folderId, int delta);
    void decrementUnread(const QString &folderId) { adjustUnread(folderId, -1); }
    QCoro::Task<> refreshFolders();
    QCoro::Task<> refreshFolder(QString folderId);
    QCoro::Task<> toggleFavorite(QString folderId);
    QCoro::Task<bool> deleteFolder(QString folderId);
    QCoro::Task<bool> renameFolder(QString folderId, QString name);
    QCoro::Task<bool> createFolder(QString name, std::optional<QString> parentId = std::nullopt);
    // The same, with what stopped them: `ok`, or refused before any request (a blank or
    // unchanged name, nothing shown: no error), or the server's or the network's error.
    QCoro::Task<FolderChange> deleteFolderChange(QString folderId);
    QCoro::Task<FolderChange> renameFolderChange(QString folderId, QString name);
    QCoro::Task<FolderChange> createFolderChange(QString name, std::optional<QString> parentId = std::nullopt);
    QCoro::Task<std::optional<AppError>> storeCredentialsAndSync(QString password);
    QCoro::Task<std::optional<AppError>> disconnectAccount(QString accountId);

private:
    // The loaded view when it still shows `accountId`.
    const FolderListLoaded *shownFor(const QString &accountId) const;
    std::optional<QString> shownAccountId() const;
    void emitFolders(QList<Folder> folders);
    QCoro::Task<> maybeStartupSync(MailAccount account);
    // Shows one of `accounts_`: the wanted one, else the default, else the first.
    MailAccount showChosen(const std::optional<QString> &wanted, bool fromCache);

    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<AccountSelectionStore> selection_;
    std::shared_ptr<AccountDisconnectService> disconnect_;
    std::shared_ptr<kit::Clock> clock_;
    QList<MailAccount> accounts_;
    bool startupSyncDone_ = false;
};
