// Opening addresses and files in other applications (the browser, the app registered for
// a URL scheme, the default handler of a file).
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace kit {

enum class LaunchMode {
    platformDefault,     // whatever the platform does for this address
    externalApplication, // always another application (the browser for http(s))
};

class Launcher {
public:
    virtual ~Launcher() = default;

    // True when an application took the address, false when none can open it. A launch
    // error may also be thrown.
    virtual QCoro::Task<bool> openUrl(QUrl url, LaunchMode mode = LaunchMode::externalApplication) = 0;
    // Opens a local file with the system's default handler.
    virtual QCoro::Task<bool> openFile(QString path);

    // The process launcher (a DesktopLauncher unless a test replaced it).
    static std::shared_ptr<Launcher> current();
    static void setCurrent(std::shared_ptr<Launcher> launcher);
};

} // namespace kit
