// The process entry: the uninstall clean-up, or a normal start that prepares the window
// hidden, fills the service registry, starts the root view and reveals the window.
#include "app/di/configure_dependencies.h"
#include "app/rezadazed_app.h"
#include "app/shell/startup_probe.h"
#include "app/theme/mail_theme.h"
#include "core/api/build_settings.h"
#include "core/desktop/desktop_window_controller.h"
#include "core/desktop/uninstall/desktop_uninstall_cleanup_service.h"
#include "core/desktop/window_buttons.h"
#include "kit/icons.h"
#include "kit/preferences/settings_preferences.h"
#include "kit/service_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QLibrary>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QCoro::Task<> start(DesktopWindowController *controller, QWidget *window)
{
    co_await controller->initialize();
    controller->scheduleFallbackReveal();
    co_await configureDependencies();
    // The local preferences (one INI file) for the views that keep something on this machine
    // across starts, such as the theme last chosen, worn from the first frame.
    if (auto &registry = kit::ServiceRegistry::instance(); !registry.isRegistered<kit::Preferences>())
        registry.registerSingleton<kit::Preferences>(std::make_shared<kit::SettingsPreferences>());
    startupStep("dependencies-configured");
    auto *app = new RezadazedApp(window);
    window->layout()->addWidget(app);
    startupStep("app-built");
    controller->revealAfterFirstFrame();
}

QCoro::Task<> cleanUp(QCoreApplication *application)
{
    co_await DesktopUninstallCleanupService::run();
    // Queued, so the loop is running whether run() finished at once or later.
    QTimer::singleShot(0, application, [application] { application->exit(0); });
}

// Loads, on worker threads while the window is prepared, two libraries the start needs later
// on the UI thread: the keyring's client library (read for the session before anything is
// asked of the server) and the TLS backend, which the realtime socket sets up as the mail
// window is built. Each is loaded once per process, whichever thread comes first; the UI
// thread then finds them ready instead of waiting on the disk and the dynamic linker.
void warmUpLibraries()
{
    QThreadPool::globalInstance()->start([] {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        QLibrary keyring(QStringLiteral("secret-1"), 0);
        keyring.load();
#endif
        QSslConfiguration::defaultConfiguration();
    });
    // The icon font too: it is decompressed as it is added. A view that needs an icon before
    // the load has ended waits for it.
    QThreadPool::globalInstance()->start([] { kit::Icons::ensureLoaded(); });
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
    startupStep("main");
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
    startupStep("qapplication");
    warmUpLibraries();
    WindowButtons::setErrorColor([] { return MailTheme::current().colors().error; });
    MailTheme::provideThemeRoles();
    int code = 0;
    {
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
