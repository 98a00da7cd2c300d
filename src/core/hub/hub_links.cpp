/*
 * Builds addresses under the hub's origin and opens them in the external browser. ouvrir lets a
 * launch error through, while the methods that answer with a sentence go through
 * DesktopHandOff::attempt, so an error there reads as not opened.
 */
#include "core/hub/hub_links.h"

#include "core/api/build_settings.h"
#include "core/hub/desktop_hand_off.h"
#include "kit/http/http_client.h"
#include "kit/launcher/launcher.h"

QUrl HubLinks::uri(const QString &path, const kit::QueryParams &query)
{
    QUrl url(BuildSettings::hubOrigin() + path, QUrl::TolerantMode);
    // encodeQuery has already encoded the pairs, so StrictMode takes them as they are instead of
    // having Qt correct them. Skipping an empty list keeps a bare "?" off the address.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(kit::HttpClient::encodeQuery(query)), QUrl::StrictMode);
    return url;
}

QCoro::Task<bool> HubLinks::ouvrir(QString path, kit::QueryParams query)
{
    // The local pointer keeps the launcher alive until the awaited launch ends.
    const auto launcher = kit::Launcher::current();
    co_return co_await launcher->openUrl(uri(path, query), kit::LaunchMode::externalApplication);
}

QCoro::Task<QString> HubLinks::gererGroupes()
{
    const bool opened = co_await DesktopHandOff::attempt(ouvrir(QStringLiteral("/hub/settings")));
    co_return opened ? QStringLiteral("Paramètres de l'organisation ouverts : groupes et membres.")
                     : QStringLiteral("Impossible d'ouvrir DozozAdove.");
}

QCoro::Task<bool> HubLinks::ouvrirRecherche(QString scope, QString q)
{
    // "files" leads to /drive?q=..., anything else, an empty scope included, to /search?q=...
    const QString path = scope == QLatin1String("files") ? QStringLiteral("/drive")
                                                         : QStringLiteral("/search");
    const kit::QueryParams query{{QStringLiteral("q"), q}};
    co_return co_await ouvrir(path, query);
}

QCoro::Task<QString> HubLinks::rechercherDans(QString scope, QString q)
{
    const bool opened = co_await DesktopHandOff::attempt(ouvrirRecherche(scope, q));
    co_return opened ? QStringLiteral("Recherche « ") + q + QStringLiteral(" » ouverte dans le hub.")
                     : QStringLiteral("Impossible d'ouvrir le hub DozozAdove.");
}
