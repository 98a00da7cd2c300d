// The real launcher. On Linux the desktop services report success even for a scheme no
// application handles, so a custom scheme is checked for a registered handler first.
#pragma once

#include "kit/launcher/launcher.h"

#include <QStringList>

namespace kit {

class DesktopLauncher : public Launcher {
public:
    QCoro::Task<bool> openUrl(QUrl url, LaunchMode mode = LaunchMode::externalApplication) override;

    // Whether a desktop application declares itself the handler of `scheme`: asks
    // `xdg-mime` when it is installed, else reads the mimeapps.list files and the
    // .desktop files of the XDG folders.
    static QCoro::Task<bool> hasSchemeHandler(QString scheme);

    // The part of hasSchemeHandler that reads the XDG files, for the given folders.
    static bool declaredInXdgFiles(const QString &scheme, const QStringList &configDirs,
                                   const QStringList &dataDirs);
};

} // namespace kit
