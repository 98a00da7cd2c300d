// The command ribbon of the mail window: the strip (folder-pane toggle, File menu, tabs),
// the selected tab's band of commands, or the simplified row when collapsed. Every change of
// the folder list, of the open folder's list holder or of the open message recomputes one
// command context, and every command button is refreshed from it.
#pragma once

#include "app/shell/ribbon/ribbon_actions.h"
#include "app/shell/ribbon/ribbon_command.h"
#include "app/shell/ribbon/ribbon_context.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/messages/domain/quick_step.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AccountRepository;
class ComposeSessionController;
class FolderListCubit;
class MessageListCubit;
class MessageRepository;
class QHBoxLayout;
class QMenu;
class QStackedWidget;
class QuickStepRepository;
class UserSettingsCubit;

namespace ribbon {

class RibbonButton;
class RibbonTabButton;
class HomeTab;
class SimplifiedRibbon;

class MailRibbon : public QWidget {
    Q_OBJECT
public:
    enum Tab { home = 0, view = 1, help = 2, message = 3, insert = 4, format = 5, draw = 6, options = 7 };

    struct Sources {
        QPointer<FolderListCubit> folders = {};
        std::shared_ptr<MessageRepository> messages = {};
        std::shared_ptr<AccountRepository> accounts = {};
        std::shared_ptr<ComposeSessionController> compose = {};
        std::shared_ptr<UserSettingsCubit> settings = {};
        std::shared_ptr<QuickStepRepository> quickSteps = {};
        // The side app pane's catalogue and open app; owned by the mail window.
        QPointer<AppPaneController> appPane = {};
    };
    // Sources taken from the service registry (each may be missing) around the folder list.
    static Sources registered(FolderListCubit *folders);
    // The application's hooks: the router, the settings dialog, the window's notices and dialogs.
    static RibbonHooks defaultHooks(QWidget *context, std::function<void(const QString &)> navigate,
                                    std::function<QString()> location);

    MailRibbon(Sources sources, RibbonHooks hooks, QWidget *parent = nullptr);
    ~MailRibbon() override;

    void setMessageId(const std::optional<QString> &messageId);
    // Recomputes the context now (it is otherwise recomputed after the change that asks for it).
    void refreshContext();
    const RibbonContext &context() const { return context_; }
    MessageListCubit *listHolder() const;
    AppPaneController *appPane() const { return sources_.appPane.data(); }

    int tab() const { return tab_; }
    void setTab(int tab);
    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);

    RibbonActions &actions() { return *actions_; }
    const QList<QuickStep> &quickSteps() const { return quickSteps_; }
    // The quick-steps menu as it would open now: the two built-in steps, then (unless
    // `builtInOnly`) the user's own. The caller owns it.
    QMenu *buildQuickStepsMenu(QWidget *parent, bool builtInOnly) const;
    void runQuickStep(const QString &value);
    // Move to folder, on the context the menu was built with.
    void runMoveTo(RibbonContext context, const QString &folderId);
    // Keeps `button` in step with `command` on every context: label, enabled state, reason.
    void bind(RibbonButton *button, const RibbonCommand &command, std::function<void(RibbonContext)> run);
    // A command's action on the captured context, by the command's key.
    std::function<void(RibbonContext)> runnerFor(const RibbonCommand &command);

Q_SIGNALS:
    void contextChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Binding {
        QPointer<RibbonButton> button;
        const RibbonCommand *command;
        std::function<void(RibbonContext)> run;
    };

    void buildStrip(QHBoxLayout *row);
    void buildBodies();
    void followLanguage();
    void scheduleRelabel();
    void relabel();
    void scheduleRefresh();
    void watchAncestors();
    void followHolder(MessageListCubit *holder);
    void applyContext();
    void updateTabs();
    void openFileMenu();
    QCoro::Task<> loadQuickSteps();
    RibbonCapabilities capabilities() const;

    Sources sources_;
    RibbonHooks hooks_;
    std::unique_ptr<RibbonActions> actions_;
    std::optional<QString> messageId_;
    RibbonContext context_;
    // What the buttons were last given, in which language: the same again changes nothing on
    // screen. Forgotten when buttons are bound anew.
    std::optional<RibbonContext> appliedContext_;
    QString appliedLanguage_;
    QPointer<MessageListCubit> holder_;
    QMetaObject::Connection holderConnection_;
    QMetaObject::Connection holderGone_;
    QList<QPointer<QObject>> watched_;
    QList<Binding> bindings_;
    QList<QuickStep> quickSteps_;
    std::optional<int> lastSessionId_;
    int tab_ = home;
    bool collapsed_ = false;
    bool refreshPending_ = false;
    bool relabelPending_ = false;
    QString builtLanguage_;

    QList<RibbonTabButton *> tabs_;
    RibbonTabButton *fileTab_ = nullptr;
    QWidget *band_ = nullptr;
    QStackedWidget *bodies_ = nullptr;
    QWidget *bandDivider_ = nullptr;
    HomeTab *home_ = nullptr;
    SimplifiedRibbon *simplified_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace ribbon
