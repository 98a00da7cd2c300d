// What the application knows about its own package: version and build number texts.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

struct PackageInfo {
    QString version;
    QString buildNumber;

    // This build's values, set when it was configured: the project version and the build
    // number ("0" when unknown).
    static QCoro::Task<PackageInfo> read();
};

using PackageInfoReader = std::function<QCoro::Task<PackageInfo>()>;
