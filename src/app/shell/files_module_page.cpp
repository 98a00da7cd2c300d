/*
 * Puts the files screen into the shared module frame, handing over its compact bar and side pane
 * as separate parts. The frame and the screen then work both ways: the screen opens and closes the
 * frame's drawer through callbacks, and the frame tells the screen when it turns narrow. The shell
 * chrome is mounted after the first show.
 */
#include "app/shell/files_module_page.h"

#include "core/desktop/shell_chrome.h"
#include "core/hub/desktop_hand_off.h"
#include "core/hub/suite_links.h"
#include "features/files/presentation/files_screen.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcFilesPage, "FilesModulePage")

FilesModulePage::FilesModulePage(kit::Router *router, QWidget *parent)
    : ModulePageFrame(ModuleRailTarget::files, router, parent)
{
    setObjectName(QStringLiteral("filesModulePage"));
    FilesScreen::Hooks hooks;
    hooks.openDrive = [this] { DesktopHandOff::start(this, SuiteLinks::ouvrirDrive()); };
    screen_ = new FilesScreen(kit::diOrNull<FilesCubit>(), hooks, this);
    screen_->useFrame({.openDrawer = [this] { openDrawer(); },
                       .closeDrawer = [this] { closeDrawer(); },
                       .isDrawerOpen = [this] { return isDrawerOpen(); }});
    setParts({.top = screen_->compactBar(),
              .side = screen_->sidePane(),
              .sideWidth = FilesScreen::kSidebarWidth,
              .drawerWidth = FilesScreen::kSidebarWidth,
              .content = screen_,
              .drawerButton = false,
              .sideDivider = true});
    // The connection below brings only later changes, so the present width is applied by hand.
    screen_->setCompact(isNarrow());
    connect(this, &ModulePageFrame::narrowChanged, screen_, &FilesScreen::setCompact);
}

FilesModulePage::~FilesModulePage()
{
    // Bound to the application, as a timer bound to this page would be dropped with it. A page
    // that was never shown has nothing to unmount.
    if (chromeMounted_)
        QTimer::singleShot(0, qApp, [] { unmountShellChrome(); });
}

void FilesModulePage::showEvent(QShowEvent *event)
{
    ModulePageFrame::showEvent(event);
    // A page can be hidden and shown many times; the chrome is asked for at the first show only.
    if (chromeMounted_)
        return;
    chromeMounted_ = true;
    // Left to the next turn of the event loop, so the show finishes first; if the page goes before
    // that, the call is dropped.
    QTimer::singleShot(0, this, [] { mountShellChrome(); });
}
