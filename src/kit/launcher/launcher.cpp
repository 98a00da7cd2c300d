/*
 * Keeps the replaceable process-wide launcher, a DesktopLauncher until another is set.
 */
#include "kit/launcher/launcher.h"

#include "kit/launcher/desktop_launcher.h"

namespace kit {

namespace {
std::shared_ptr<Launcher> &currentLauncher()
{
    static std::shared_ptr<Launcher> launcher = std::make_shared<DesktopLauncher>();
    return launcher;
}
} // namespace

QCoro::Task<bool> Launcher::openFile(QString path)
{
    // Goes through the virtual openUrl, so a replacement launcher receives files too, as file
    // URLs.
    co_return co_await openUrl(QUrl::fromLocalFile(path), LaunchMode::platformDefault);
}

std::shared_ptr<Launcher> Launcher::current()
{
    return currentLauncher();
}

void Launcher::setCurrent(std::shared_ptr<Launcher> launcher)
{
    // Null brings the desktop launcher back.
    currentLauncher() = launcher ? std::move(launcher) : std::make_shared<DesktopLauncher>();
}

} // namespace kit
