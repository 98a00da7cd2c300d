#include "core/api/build_settings.h"

#include "build_config.h"

namespace {

QString setting(const char *envName, const char *built)
{
    QString value = qEnvironmentVariable(envName).trimmed();
    if (value.isEmpty())
        value = QString::fromUtf8(built);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace

QString BuildSettings::apiOrigin()
{
    return setting("REZADAZED_API_ORIGIN", RZ_BUILD_API_ORIGIN);
}

QString BuildSettings::hubOrigin()
{
    return setting("REZADAZED_HUB_ORIGIN", RZ_BUILD_HUB_ORIGIN);
}

QUrl BuildSettings::manifestUrl()
{
    const QString full = qEnvironmentVariable("REZADAZED_MANIFEST_URL").trimmed();
    if (!full.isEmpty())
        return QUrl(full);
    QString host = QString::fromUtf8(RZ_BUILD_MANIFEST_HOST);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + QLatin1String(kManifestPath));
}
