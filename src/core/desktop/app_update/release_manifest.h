// The release manifest published for the desktop application.
#pragma once

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>

class ReleaseManifestFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReleaseManifest {
public:
    QString version;
    qint64 buildNumber = 0;
    std::optional<QString> appinstallerUrl;
    std::optional<QString> msixUrl;

    // Throws ReleaseManifestFormatError when a member has the wrong type ("version" is
    // required text).
    static ReleaseManifest fromJson(const QJsonObject &json);

    // Compares the first three numbers of the versions, then the build numbers.
    bool isNewerThan(const QString &otherVersion, qint64 otherBuildNumber) const;

    // The first three dot-separated numbers; a missing or unreadable part counts as 0.
    static std::array<qint64, 3> versionNumbers(const QString &version);
};
