// The process entry: the uninstall clean-up, or a normal start that prepares the window
// hidden, fills the service registry, starts the root view and reveals the window.
#include "app/di/configure_dependencies.h"
#include "app/rezadazed_app.h"
#include "core/desktop/uninstall/desktop_uninstall_cleanup_service.h"
#include "core/desktop/desktop_window_controller.h"
#include "kit/icons.h"

#include <QApplication>
#include <QCoroTask>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QCoro::Task<> start(DesktopWindowController *controller, QWidget *window)
{
    co_await controller->initialize();
    controller->scheduleFallbackReveal();
    co_await configureDependencies();
    auto *app = new RezadazedApp(window);
    window->layout()->addWidget(app);
    controller->revealAfterFirstFrame();
}

QCoro::Task<> cleanUp(QCoreApplication *application)
{
    co_await DesktopUninstallCleanupService::run();
    // Queued, so the loop is running whether run() finished at once or later.
    QTimer::singleShot(0, application, [application] { application->exit(0); });
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("RezadAzed"));

    if (DesktopUninstallCleanupService::isUninstallInvocation(arguments)) {
        // No window, no registry: clean up and leave with 0 whatever happened.
        QCoreApplication application(argc, argv);
        QTimer::singleShot(0, &application, [&application] { cleanUp(&application); });
        application.exec();
        return 0;
    }

    QApplication application(argc, argv);
    kit::Icons::ensureLoaded();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    DesktopWindowController controller(&window);
    start(&controller, &window);
    return application.exec();
}
