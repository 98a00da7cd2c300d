/*
 * Takes the origins and the manifest address from the environment when a variable is set and
 * accepted, else from the values built in. The environment is read again on each call. Use and
 * refusal both rest on isAcceptedOverride() applied to the trimmed value, so a variable reported
 * as refused is one that is not used.
 */
#include "core/api/build_settings.h"

#include "build_config.h"
#include "kit/http/local_http_url.h"

namespace {

// The names refusedOverrides() goes through: a new override must be added here too, or its refusal
// goes unreported.
constexpr const char *kOverrides[] = {"REZADAZED_API_ORIGIN", "REZADAZED_HUB_ORIGIN",
                                      "REZADAZED_MANIFEST_URL"};

// The variable's value when it may be used; empty when unset or refused.
QString acceptedOverride(const char *envName)
{
    const QString value = qEnvironmentVariable(envName).trimmed();
    // StrictMode makes a malformed address invalid instead of letting QUrl repair it into
    // something else.
    if (value.isEmpty() || !BuildSettings::isAcceptedOverride(QUrl(value, QUrl::StrictMode)))
        return {};
    return value;
}

QString setting(const char *envName, const char *built)
{
    QString value = acceptedOverride(envName);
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
    // An override is a full URL and is used as it stands. The built value is only the host: its
    // trailing slashes go because kManifestPath begins with one.
    const QString full = acceptedOverride("REZADAZED_MANIFEST_URL");
    if (!full.isEmpty())
        return QUrl(full);
    QString host = QString::fromUtf8(RZ_BUILD_MANIFEST_HOST);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + QLatin1String(kManifestPath));
}

bool BuildSettings::isAcceptedOverride(const QUrl &url)
{
    return kit::isHttpsOrLocalHttp(url);
}

QStringList BuildSettings::refusedOverrides()
{
    QStringList lines;
    for (const char *name : kOverrides) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (value.isEmpty() || isAcceptedOverride(QUrl(value, QUrl::StrictMode)))
            continue;
        // The value itself is left out: a mistyped one may hold credentials.
        lines.append(
            QStringLiteral("%1 ignored: only an https address, or an http address on this machine "
                           "(127.0.0.0/8, ::1, localhost), may be used; the built-in address is kept.")
                .arg(QLatin1String(name)));
    }
    return lines;
}

QString BuildSettings::supportAddress()
{
    return QStringLiteral(RZ_BUILD_SUPPORT_ADDRESS);
}
