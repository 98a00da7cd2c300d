#include "app/shell/shell_dialogs.h"

#include "app/shell/mail_shell.h"
#include "app/shell/shell_folder_list.h"
#include "app/shell/sign_out_check.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/provided.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/add_account_dialog.h"
#include "features/auth/application/session_cubit.h"
#include "features/organisation/presentation/mail_domains_section.h"
#include "features/settings/application/user_settings_cubit.h"
#include "features/settings/presentation/settings_dialog.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcShellDialogs, "ShellDialogs")

// The mail window's folder list, so that a mailbox added from anywhere shows at once.
FolderListCubit *shownFolderList(QWidget *context)
{
    MailShell *shell = nullptr;
    for (QObject *o = context; o && !shell; o = o->parent())
        shell = qobject_cast<MailShell *>(o);
    if (!shell && context && context->window())
        shell = context->window()->findChild<MailShell *>();
    return shell && shell->folderList() ? shell->folderList()->cubit() : nullptr;
}

QCoro::Task<> addAccount(QPointer<QWidget> context)
{
    QPointer<FolderListCubit> folders = shownFolderList(context);
    const std::optional<QString> added = co_await showAddAccountDialog(context, std::nullopt);
    if (!added || !folders)
        co_return;
    co_await folders->load();
    if (!folders)
        co_return;
    folders->selectAccount(*added);
    folders->syncSelectedAccount();
}

} // namespace

void showSettingsDialog(QWidget *context, std::optional<QString> subEntry)
{
    SettingsDialogHooks hooks;
    // The router and the session outlive the page that opened the dialog (signing out
    // replaces it): both are taken now, while the opener is still in place.
    QPointer<kit::Router> router = context ? kit::RouterView::of(context) : nullptr;
    QPointer<SessionCubit> session = context ? provided<SessionCubit>(context) : nullptr;
    hooks.go = [router](const QString &location) {
        if (router)
            router->go(location);
    };
    QPointer<QWidget> window = context ? context->window() : nullptr;
    // A page or a compose holding what was typed asks first, as its own close does; kept open,
    // it keeps the session, and the person stays where they were.
    hooks.confirmLogout = [window]() -> QCoro::Task<bool> {
        co_return co_await leaveSessionBeforeSignOut(window);
    };
    hooks.logout = [session]() -> QCoro::Task<> {
        if (session)
            co_await session->logout();
    };
    hooks.userSettings = kit::diOrNull<UserSettingsCubit>();
    hooks.addAccount = [](QWidget *where) { openAddAccountDialog(where); };
    hooks.mailDomainsPanel = [](QWidget *parent) { return new MailDomainsSection(parent); };
    kit::startDetached(::showSettingsDialog(context, std::move(subEntry), std::move(hooks)), lcShellDialogs());
}

void openAddAccountDialog(QWidget *context)
{
    addAccount(context);
}
