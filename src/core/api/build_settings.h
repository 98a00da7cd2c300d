// Settings of the build, each with an environment override read at run time:
// REZADAZED_API_ORIGIN, REZADAZED_HUB_ORIGIN, REZADAZED_MANIFEST_URL.
#pragma once

#include <QString>
#include <QUrl>

class BuildSettings {
public:
    static constexpr const char *kManifestPath = "/dozozadove-releases/desktop/rezadazed/releases.json";

    // Scheme, host and port of the REST API and the realtime endpoint, without a trailing "/".
    static QString apiOrigin();
    // Origin of the suite's web hub, without a trailing "/".
    static QString hubOrigin();
    // Full URL of the release manifest.
    static QUrl manifestUrl();
};
