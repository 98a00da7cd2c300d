// The two claims the client reads from an access token, without checking its signature.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The claims object of a three-part token; absent when any decoding step fails.
std::optional<QJsonObject> jwtClaims(const QString &token);
// "workspace_id" when it is non-empty text.
std::optional<QString> jwtWorkspaceId(const QString &token);
// "exp" (seconds since the epoch, possibly fractional) as a UTC instant.
std::optional<QDateTime> jwtExpiresAt(const QString &token);
// True when the expiry is not later than now + 30 s; a token without expiry is not expired.
bool isJwtExpired(const QString &token);
