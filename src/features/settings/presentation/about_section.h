// The about section of the settings dialog: the application and its version, a manual check
// for a newer release with the button opening its installer, and the way to report a problem.
#pragma once

#include "core/api/package_info.h"
#include "core/desktop/app_update/update_status.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ProgressRing;
class QLabel;
class QPushButton;
class UpdateChecker;
namespace kit {
class Launcher;
}

class AboutSection : public QWidget {
    Q_OBJECT
public:
    // Empty members: the registry's checker (none registered: no update row), this build's
    // package, the process's launcher, the bug report page over the window.
    struct Services {
        std::function<std::shared_ptr<UpdateChecker>()> checker;
        PackageInfoReader packageInfo;
        std::shared_ptr<kit::Launcher> launcher;
        std::function<void(QWidget *context)> reportProblem;
    };

    explicit AboutSection(QWidget *parent = nullptr, Services services = {});

    bool isChecking() const { return checking_; }
    const std::optional<UpdateStatus> &lastResult() const { return result_; }

    // Whether the installer's address may go to the browser: https, or http to this machine.
    static bool mayOpenInstaller(const QString &address);

Q_SIGNALS:
    // After a check's result is shown, and after an install attempt's outcome.
    void settled();

private:
    std::shared_ptr<UpdateChecker> checker() const;
    void render();
    QCoro::Task<> readPackage();
    QCoro::Task<> checkForUpdate();
    QCoro::Task<> install(QString address);

    Services services_;
    std::optional<PackageInfo> package_;
    std::optional<UpdateStatus> result_;
    bool checking_ = false;
    QLabel *appSubtitle_ = nullptr;
    QWidget *updateTile_ = nullptr;
    QLabel *updateIcon_ = nullptr;
    ProgressRing *updateRing_ = nullptr;
    QLabel *updateSubtitle_ = nullptr;
    QLabel *updateArrow_ = nullptr;
    QPushButton *installButton_ = nullptr;
};
