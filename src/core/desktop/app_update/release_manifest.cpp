/*
 * Turns the manifest's JSON into a checked value and decides whether it is newer than an installed
 * version. Parsing is strict about types, where absent and null optional members count the same,
 * while reading version numbers is lenient and never fails.
 */
#include "core/desktop/app_update/release_manifest.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace {

// Absent and null both give no value; any other type than text throws, naming the member.
std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw ReleaseManifestFormatError(std::string("manifest member \"") + key + "\" is not text");
    return v.toString();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject())
        throw ReleaseManifestFormatError(std::string("manifest member \"") + key + "\" is not an object");
    return v.toObject();
}

} // namespace

ReleaseManifest ReleaseManifest::fromJson(const QJsonObject &json)
{
    ReleaseManifest m;
    const QJsonValue version = json.value(QStringLiteral("version"));
    if (!version.isString())
        throw ReleaseManifestFormatError("manifest member \"version\" is missing or not text");
    m.version = version.toString();

    const QJsonValue build = json.value(QStringLiteral("buildNumber"));
    if (!build.isUndefined() && !build.isNull()) {
        if (!build.isDouble() || !std::isfinite(build.toDouble()))
            throw ReleaseManifestFormatError("manifest member \"buildNumber\" is not a number");
        // A fraction is cut off toward zero, so 42.9 becomes 42.
        m.buildNumber = static_cast<qint64>(std::trunc(build.toDouble()));
    }
    // The result is dropped on purpose: the call still rejects a member of the wrong type, as the
    // dmgUrl one below does.
    optionalText(json, "notes");
    optionalText(json, "publishedAt"); // read, not used; an unreadable date is ignored
    if (const auto windows = optionalObject(json, "windows")) {
        m.appinstallerUrl = optionalText(*windows, "appinstallerUrl");
        m.msixUrl = optionalText(*windows, "msixUrl");
    }
    if (const auto macos = optionalObject(json, "macos"))
        optionalText(*macos, "dmgUrl");
    return m;
}

std::array<qint64, 3> ReleaseManifest::versionNumbers(const QString &version)
{
    std::array<qint64, 3> numbers{0, 0, 0};
    const QStringList parts = version.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const QString part = parts.at(i).trimmed();
        const qint64 n = part.toLongLong(&ok);
        numbers[i] = ok ? n : 0;
    }
    return numbers;
}

bool ReleaseManifest::isNewerThan(const QString &otherVersion, qint64 otherBuildNumber) const
{
    const auto mine = versionNumbers(version);
    const auto theirs = versionNumbers(otherVersion);
    // The first difference decides, compared as numbers: 1.10.0 is newer than 1.9.7 whatever the
    // builds. Equal versions with equal builds are not newer.
    for (int i = 0; i < 3; ++i)
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i];
    return buildNumber > otherBuildNumber;
}
