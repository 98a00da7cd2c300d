/*
 * Reads the server's verdict on whether an account's stored IMAP server still fits the detected
 * one. The three flags are read independently, without checking that they agree with each other or
 * with the hosts.
 */
#include "features/account/domain/server_drift_verdict.h"

#include "kit/json/json_reader.h"

ServerDriftVerdict ServerDriftVerdict::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ServerDriftVerdict");
    ServerDriftVerdict v;
    v.drift = r.boolean(QStringLiteral("drift"));
    v.adopted = r.boolean(QStringLiteral("adopted"));
    v.oauthConsentRequired = r.boolean(QStringLiteral("oauthConsentRequired"));
    v.storedImapHost = r.optionalText(QStringLiteral("storedImapHost"));
    v.detectedImapHost = r.optionalText(QStringLiteral("detectedImapHost"));
    v.detectedProvider = r.optionalText(QStringLiteral("detectedProvider"));
    return v;
}
