#include "app/shell/shell_dialogs.h"

#include "app/shell/mail_shell.h"
#include "app/shell/shell_folder_list.h"
#include "core/widgets/dialog_page.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/add_account_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QDialog *showNamedDialog(QWidget *context, const QString &key, const QString &title)
{
    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(title, dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
    return dialog;
}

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
    QDialog *dialog = showNamedDialog(context, QStringLiteral("settingsDialog"),
                                      viewTexts(context).navSettings());
    // The sections come with the settings screen; until then the dialog keeps the one asked for.
    dialog->setProperty("subEntry", subEntry ? QVariant(*subEntry) : QVariant());
}

void openAddAccountDialog(QWidget *context)
{
    addAccount(context);
}
