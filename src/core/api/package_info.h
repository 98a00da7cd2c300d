// What the application knows about its own package: version and build number texts.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

struct PackageInfo {
    QString version;
    QString buildNumber;

    // This build's values (from the build settings).
    static QCoro::Task<PackageInfo> read();
};

using PackageInfoReader = std::function<QCoro::Task<PackageInfo>()>;
