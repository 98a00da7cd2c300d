#include "app/shell/files_module_page.h"

#include "app/shell/module_rail.h"
#include "app/shell/shell_folder_list.h"
#include "app/shell/title_bar.h"
#include "core/desktop/shell_chrome.h"
#include "core/hub/suite_links.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/files/presentation/files_screen.h"
#include "features/messages/data/message_repository.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFilesPage, "FilesModulePage")

FilesModulePage::FilesModulePage(kit::Router *router, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filesModulePage"));
    folders_ = new ShellFolderList(kit::diOrNull<FolderListCubit>(), this);
    folders_->load();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<kit::Router> r(router);
    const auto go = [r](const QString &location) {
        if (r)
            r->go(location);
    };
    const auto push = [r](const QString &location) {
        if (r)
            r->push(location);
    };
    titleBar_ = new MailTitleBar(kit::diOrNull<MessageRepository>(), folders_->cubit(),
                                 MailTitleBar::defaultHooks(this, go, push), this);
    column->addWidget(titleBar_);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new ModuleRail(ModuleRailTarget::files, 0, ModuleRail::defaultActions(router, this), this);
    row->addWidget(rail_);
    auto *line = new QFrame(this);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    row->addWidget(line);
    FilesScreen::Hooks hooks;
    hooks.openDrive = [] {
        kit::startDetached([]() -> QCoro::Task<> { co_await SuiteLinks::ouvrirDrive(); }(), lcFilesPage());
    };
    screen_ = new FilesScreen(kit::diOrNull<FilesCubit>(), hooks, this);
    row->addWidget(screen_, 1);
    column->addLayout(row, 1);
}

FilesModulePage::~FilesModulePage()
{
    if (chromeMounted_)
        QTimer::singleShot(0, qApp, [] { unmountShellChrome(); });
}

void FilesModulePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (chromeMounted_)
        return;
    chromeMounted_ = true;
    QTimer::singleShot(0, this, [] { mountShellChrome(); });
}
