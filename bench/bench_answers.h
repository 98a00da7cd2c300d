// Canned server answers for the benchmarks: a list in the API's envelope, and the rule that has
// the local suite server answer every GET of a path with it.
#pragma once

#include "localsuite/local_suite_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace bench {

inline QByteArray enveloped(const QJsonArray &list)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact);
}

inline localsuite::FaultRule answering(const QString &path, const QByteArray &body)
{
    localsuite::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = path;
    rule.status = 200;
    rule.body = body;
    rule.headers = {{"content-type", "application/json"}};
    rule.count = -1;
    return rule;
}

} // namespace bench
