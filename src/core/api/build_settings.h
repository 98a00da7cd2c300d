// Settings of the build, each with an environment override read at run time:
// REZADAZED_API_ORIGIN, REZADAZED_HUB_ORIGIN, REZADAZED_MANIFEST_URL. The password and the
// tokens go where these point, so an override is taken only over https, or over plain http to
// this machine (127.0.0.0/8, ::1, localhost); any other is refused and the build's value kept.
#pragma once

#include <QString>
#include <QStringList>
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
    // The mailbox bug reports are addressed to (no run-time override).
    static QString supportAddress();

    // Whether `url` may replace a build setting: https with a host, or http to this machine.
    static bool isAcceptedOverride(const QUrl &url);
    // One line per override refused, naming the variable and why (for the console at start).
    static QStringList refusedOverrides();
};
