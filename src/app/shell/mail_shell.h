// The mail window: title bar, module rail, and the mail content (ribbon and body panes)
// inside the focus regions, wrapped in the realtime bridge; the compose tab bar below while
// compose sessions are open. One instance lives across navigations between mail locations
// and receives each new set of inputs.
#pragma once

#include "app/shell/mail_shell_inputs.h"
#include "app/shell/message_list_provider.h"
#include "features/account/presentation/folder_sidebar.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppPaneController;
class ComposeSessionController;
class FolderActions;
class ComposeTabsBar;
class MailBody;
class MailFocusRegionCycler;
class MailFocusRegions;
class MailRealtimeBridge;
class MailRefreshBus;
class MessageRepository;
class ModuleRail;
class ServiceRecovery;
class ShellFolderList;
class MailTitleBar;
namespace ribbon {
class MailRibbon;
}
class QVBoxLayout;
namespace kit {
class Router;
}

class MailShell : public QWidget {
    Q_OBJECT
public:
    explicit MailShell(MailShellInputs inputs, kit::Router *router = nullptr, QWidget *parent = nullptr);
    ~MailShell() override;

    const MailShellInputs &inputs() const { return inputs_; }
    void setInputs(const MailShellInputs &inputs);

    // The trimmed query when it is not blank.
    static std::optional<QString> effectiveQuery(const MailShellInputs &inputs);
    // The trimmed scope, only with a query.
    static std::optional<QString> effectiveScope(const MailShellInputs &inputs);

    // The ribbon's folders-pane toggle.
    void toggleFoldersPane();
    bool isFoldersPaneOn() const { return foldersPane_; }

    MailFocusRegions *focusRegions() const { return regions_; }
    MailBody *body() const { return body_; }
    ModuleRail *rail() const { return rail_; }
    MailRealtimeBridge *bridge() const { return bridge_; }
    ShellFolderList *folderList() const { return folders_; }
    MessageListProvider *listProvider() const { return listProvider_; }
    ServiceRecovery *recovery() const { return recovery_; }
    FolderSidebar *folderSidebar() const { return sidebar_; }
    AppPaneController *appPane() const { return appPane_; }
    bool startupActionsRan() const { return startupRan_; }

    // The two dialogs the route can ask for; by default the application's.
    std::function<void(QWidget *context)> openSettings;
    // The ribbon's and the tips' openers, which name the section to open at.
    std::function<void(QWidget *context, std::optional<QString> subEntry)> openSettingsAt;
    std::function<void(QWidget *context)> openAddAccount;

Q_SIGNALS:
    void inputsChanged();
    void startupActionsDone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildPage(QWidget *parent);
    void connectFolderActions();
    QWidget *buildTitleBar(QWidget *parent);
    void runStartupActions();
    void consumeRequest(const QString &key, const std::function<void(QWidget *)> &open);
    QCoro::Task<> showUpdateNotice();
    void updateBody();
    void foldersChanged();
    // The shell paints once the apps catalogue is known, or after a short while.
    void holdFirstFrameForApps();
    void releaseFirstFrame();
    // Shows the controller's open app beside the message, or closes the pane.
    void updateAppPane();
    // The open message's row in the loaded list (pinned rows first), if it is there.
    std::optional<MessageSummary> openSummary() const;
    // Hands the open pane the open message's row again: after the list holder changes, on
    // each state of the list, and when the open message changes.
    void updateAppPaneMessage();
    void followListHolder(MessageListCubit *holder);
    void updateComposeBar();
    // Shows the sidebar's Outbox entry while messages of the shown account wait in the outbox.
    QCoro::Task<> updateOutboxEntry();
    QString readingPanePosition() const;
    MessageListProvider::Dependencies listDependencies();
    void navigate(const QString &location);

    MailShellInputs inputs_;
    struct OpenedMessage {
        QString messageId;
        QString accountId;
    };
    // The open message and the account it was opened in.
    std::optional<OpenedMessage> openedIn_;
    QPointer<kit::Router> router_;
    std::shared_ptr<MessageRepository> messages_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    std::shared_ptr<ComposeSessionController> compose_;
    MailFocusRegions *regions_;
    MailFocusRegionCycler *cycler_ = nullptr;
    ShellFolderList *folders_;
    MessageListProvider *listProvider_;
    ServiceRecovery *recovery_;
    MailRealtimeBridge *bridge_ = nullptr;
    ModuleRail *rail_ = nullptr;
    MailBody *body_ = nullptr;
    QPointer<FolderSidebar> sidebar_;
    std::unique_ptr<FolderActions> folderActions_;
    ComposeTabsBar *composeBar_ = nullptr;
    MailTitleBar *titleBar_ = nullptr;
    ribbon::MailRibbon *ribbon_ = nullptr;
    AppPaneController *appPane_ = nullptr;
    QPointer<QWidget> appPaneView_;
    QMetaObject::Connection listStates_;
    bool foldersPane_ = true;
    bool holdingFirstFrame_ = false;
    bool firstPaint_ = true;
    bool startupRan_ = false;
    bool chromeMounted_ = false;
    int outboxReads_ = 0; // only the latest read of the outbox is shown
};
