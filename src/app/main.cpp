// The process entry: the uninstall clean-up, or a normal start that prepares the window
// hidden, fills the service registry, starts the root view and reveals the window.
#include "app/di/configure_dependencies.h"
#include "app/rezadazed_app.h"
#include "app/theme/mail_theme.h"
#include "core/api/build_settings.h"
#include "core/desktop/desktop_window_controller.h"
#include "core/desktop/uninstall/desktop_uninstall_cleanup_service.h"
#include "core/desktop/window_buttons.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "kit/service_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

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

// For the process tests: presses the window's close button, as a person would, some time
// after the start (REZADAZED_TEST_CLOSE_AFTER_MS).
void pressCloseButtonLater(QWidget *window)
{
    bool ok = false;
    const int afterMs = qEnvironmentVariableIntValue("REZADAZED_TEST_CLOSE_AFTER_MS", &ok);
    if (!ok || afterMs < 0)
        return;
    QTimer::singleShot(afterMs, window, [window] {
        if (auto *close = window->findChild<QAbstractButton *>(QStringLiteral("windowCloseButton")))
            close->click();
        else
            std::fputs("REZADAZED_TEST_CLOSE_AFTER_MS: no close button on the window\n", stderr);
    });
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

    for (const QString &line : BuildSettings::refusedOverrides())
        std::fprintf(stderr, "%s\n", qPrintable(line));

    QApplication application(argc, argv);
    WindowButtons::setErrorColor([] { return MailTheme::current().colors().error; });
    ThemeRoles::setSource([] {
        const MailColorScheme &c = MailTheme::current().colors();
        ThemeRoles roles;
        roles.warning = ThemeRoles::kWarning;
        roles.error = c.error;
        roles.primaryContainer = c.primaryContainer;
        roles.onPrimaryContainer = c.onPrimaryContainer;
        roles.secondaryContainer = c.secondaryContainer;
        roles.onSecondaryContainer = c.onSecondaryContainer;
        roles.tertiary = c.tertiary;
        roles.outlineVariant = c.outlineVariant;
        roles.surfaceContainerLow = c.surfaceContainerLow;
        roles.surfaceContainer = c.surfaceContainer;
        roles.surfaceContainerHighest = c.surfaceContainerHighest;
        return roles;
    });
    int code = 0;
    {
        kit::Icons::ensureLoaded();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        DesktopWindowController controller(&window);
        start(&controller, &window);
        pressCloseButtonLater(&window);
        code = application.exec();
    }
    // The services (HTTP managers, the database worker, the holders) go while the application
    // object still exists, and what they left for later deletion with them.
    kit::ServiceRegistry::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
