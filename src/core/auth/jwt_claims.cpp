/*
 * Decodes the middle part of a token and reads single claims from it. Each reader goes through
 * jwtClaims again, so nothing is cached, and a failure at any step becomes an absent value rather
 * than an exception. isJwtExpired builds on jwtExpiresAt and the replaceable clock.
 */
#include "core/auth/jwt_claims.h"

#include "kit/clock.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <cmath>

namespace {
constexpr qint64 kExpirySkewMs = 30'000;
// Beyond this QDateTime cannot represent the instant; such a token never expires in practice.
constexpr double kMaxEpochMs = 8.0e15;
} // namespace

std::optional<QJsonObject> jwtClaims(const QString &token)
{
    const auto parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    // Tokens omit base64 padding, so it is restored to a multiple of four: 22 characters gain two
    // "=".
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload,
                                                        QByteArray::Base64UrlEncoding
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QString> jwtWorkspaceId(const QString &token)
{
    const auto claims = jwtClaims(token);
    if (!claims)
        return std::nullopt;
    const auto value = claims->value(QStringLiteral("workspace_id"));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> jwtExpiresAt(const QString &token)
{
    const auto claims = jwtClaims(token);
    if (!claims)
        return std::nullopt;
    const auto value = claims->value(QStringLiteral("exp"));
    if (!value.isDouble())
        return std::nullopt;
    // Rounding keeps fractions to the millisecond: 1700000000.5 becomes 1700000000500.
    const double ms = std::round(value.toDouble() * 1000.0);
    // Checked before the cast, since converting a double outside the qint64 range is undefined.
    if (!std::isfinite(ms) || std::abs(ms) > kMaxEpochMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

bool isJwtExpired(const QString &token)
{
    const auto expiresAt = jwtExpiresAt(token);
    // An undecodable token also ends up here and counts as not expired.
    if (!expiresAt)
        return false;
    const QDateTime now = kit::Clock::current()->now().toUTC();
    // At 12:00:00 an expiry of 12:00:30 already counts as expired, one of 12:00:31 does not.
    return *expiresAt <= now.addMSecs(kExpirySkewMs);
}
