// What a location resolved to: the route it matched and its decoded parameters. The
// router hands one to page builders, shell updates, redirects and the unknown-route page.
#pragma once

#include <QMap>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace kit {

struct RouteMatch {
    // Normalised location text: path (no trailing "/") plus "?query" when there is one.
    QString location;
    // The path part of `location`, still percent-encoded.
    QString path;
    // Pattern of the matched route ("/mail/:folder"); empty when no route matched.
    QString pattern;
    // Registered name of the matched route; may be empty.
    QString name;
    // Decoded values of the pattern's ":param" segments.
    QMap<QString, QString> pathParams;
    // Decoded query values ("+" is a space); for a repeated key the last one wins.
    QMap<QString, QString> queryParams;
    // The value given with go()/push(), carried unchanged through redirects.
    QVariant extra;
    // Set when the navigation failed (redirect loop, failing redirect); the
    // unknown-route page is shown for `location`.
    QString error;

    bool isUnknown() const { return pattern.isEmpty(); }
    std::optional<QString> pathParam(const QString &key) const;
    std::optional<QString> queryParam(const QString &key) const;
};

// Query text ("a=1&b=x+y") to decoded values. QUrlQuery leaves "+" alone, form-encoded
// values need it as a space.
QMap<QString, QString> decodeQuery(QStringView query);
// One query key or value: "+" is a space, then %XX sequences (UTF-8).
QString decodeQueryComponent(QStringView text);
// One path segment: %XX sequences only ("+" stays).
QString decodePathSegment(QStringView text);
// Text for one segment of an in-app location, or one query value: everything but unreserved characters
// percent-encoded, so "/", "?", "&", "+", "#" and spaces cannot change the location.
// (API paths use kit::encodePathSegment of kit/http/url_path.h, which also refuses "." and "..".)
QString encodeLocationSegment(const QString &text);
QString encodeQueryComponent(const QString &text);

} // namespace kit
