/*
 * Reads the connection test's answer, keeping the detected account type optional while the message
 * is a plain string.
 */
#include "features/account/domain/connection_test.h"

#include "kit/json/json_reader.h"

ConnectionTest ConnectionTest::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ConnectionTest");
    ConnectionTest t;
    t.ok = r.boolean(QStringLiteral("ok"));
    t.driftAccountType = r.optionalText(QStringLiteral("driftAccountType"));
    t.message = r.text(QStringLiteral("message"));
    return t;
}
