// The left pane of the mail window for the account the folder-list holder shows: the account
// area, favourites, the folder tree with its placeholder rows, the links and the storage
// gauge. Clicking a row opens its folder; a message row dropped on a folder row is moved
// there through the window's drop handler.
#pragma once

#include "features/account/application/folder_list_cubit.h"
#include "features/account/domain/folder.h"
#include "features/account/presentation/folder_sidebar_delegate.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AccountSwitcher;
class FolderListCubit;
class FolderSidebarError;
class FolderSidebarModel;
class StorageFooter;
class UnsyncedAccountNotice;
struct FolderListLoaded;
struct MailAccount;
class FolderSidebarView;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

class FolderSidebar : public QWidget {
    Q_OBJECT
public:
    // Completes with true when the message was moved.
    using MessageDropped = std::function<QCoro::Task<FolderChange>(QString messageId, Folder folder)>;

    // The folder actions the pane offers but does not carry out itself (folder menu, new
    // folder, placeholder folders, groups, add account). A control whose action is not
    // plugged in does not show (the menu button, the header's add button) or does nothing.
    struct Actions {
        // The folder row's menu button: the row's folder as it was built, its tree depth and
        // where to open the menu. The button shows on rows that have one of the menu's
        // actions (mark all read with unread messages; the others on non-system folders).
        std::function<void(const Folder &folder, int depth, const QPoint &globalPos)> folderMenu = nullptr;
        std::function<void()> newFolder = nullptr;
        // A placeholder row without route: the fixed name of the folder to create.
        std::function<void(const QString &fixedName)> createNamedFolder = nullptr;
        std::function<void()> newGroup = nullptr;
        std::function<void()> addAccount = nullptr;
    };

    FolderSidebar(FolderListCubit *cubit, std::optional<QString> folderToken, MessageDropped onMessageDropped,
                  QWidget *parent = nullptr);
    ~FolderSidebar() override;

    void setFolderToken(const std::optional<QString> &folderToken);
    const std::optional<QString> &folderToken() const { return folderToken_; }
    void setActions(Actions actions);
    const Actions &actions() const { return actions_; }

    // Where a row leads: "/mail/<token>".
    std::function<void(const QString &location)> navigate;

    FolderListCubit *cubit() const;
    FolderSidebarModel *model() const { return model_; }
    FolderSidebarView *listView() const { return view_; }

    // A message dropped on the row: moved through the drop handler, then a notice and, on
    // success, the target folder's counts refreshed.
    QCoro::Task<bool> dropMessageOn(int row, QString messageId);
    // The account menu's remove entry: refused while shared mailboxes hang on the account,
    // else confirmed, disconnected, and the pane goes back to the folder it shows.
    QCoro::Task<> removeAccount(MailAccount account);
    // What a click on that part of the row does.
    void activate(int row, FolderSidebarDelegate::Part part, const QPoint &globalPos = {});

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The shown folder's location, without a message: "/mail/" and the folder's token, else the
    // inbox's.
    QString folderLocation() const;
    void onState();
    void retranslate();
    void showNotice(const QString &text);
    void openFolderMenu(int row, const QPoint &globalPos);
    void updateAccountArea(const FolderListLoaded &loaded);
    void clearAccountArea();

    QPointer<FolderListCubit> cubit_;
    std::optional<QString> folderToken_;
    MessageDropped onMessageDropped_;
    Actions actions_;
    FolderSidebarModel *model_;
    FolderSidebarDelegate *delegate_;
    FolderSidebarView *view_;
    QStackedLayout *stack_;
    QWidget *loading_;
    FolderSidebarError *error_;
    QPointer<AccountSwitcher> switcher_;
    QPointer<QWidget> fellBack_;
    QPointer<UnsyncedAccountNotice> syncBar_;
    QPointer<UnsyncedAccountNotice> unsynced_;
    StorageFooter *footer_;
    QWidget *listPage_;
    QLabel *empty_;
    QVBoxLayout *top_;
    QVBoxLayout *bottom_;
};
