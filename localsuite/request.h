// A request as handlers see it: the raw path and query as sent, the decoded path
// segments and query values, lower-case headers, the body and, on authenticated routes,
// the bearer's user.
#pragma once

#include "json_body.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace localsuite {

struct Request {
    QString method;       // "GET", "POST", ...
    QString rawPath;      // percent-encoded, as sent
    QString rawQuery;     // without "?", as sent
    QStringList segments; // the raw path split on "/", then each segment percent-decoded ("+" stays)
    QList<QPair<QString, QString>> queryItems;    // form-decoded: "+" is a space, "%2B" a plus
    QList<QPair<QByteArray, QByteArray>> headers; // lower-case names
    QByteArray body;
    QHostAddress peer;
    QString requestId;              // also sent back as x-request-id
    QHash<QString, QString> params; // the {name} parts of the matched route pattern

    // Set on routes that need a bearer.
    QString userId;
    QString workspaceId;
    QString accessTokenId; // the bearer's jti

    // Fills the raw parts and decodes the path and the query.
    void setTarget(const QString &encodedPath, const QString &encodedQuery);

    QString param(const QString &name) const { return params.value(name); }
    QByteArray header(const QByteArray &lowerCaseName) const;

    // The first value of a query parameter, form-decoded; absent gives nothing.
    std::optional<QString> query(const QString &name) const;
    QString queryOr(const QString &name, const QString &fallback = {}) const;
    // "true" in any case is true; anything else, or absence, is false.
    bool queryFlag(const QString &name) const;
    // Decimal; unparseable refuses the request with 400 invalid_query.
    std::optional<qint64> queryInteger(const QString &name) const;
    // A page size or limit: the default when absent, clamped to 1..500.
    int querySize(const QString &name, int fallback) const;

    // The body as a JSON object: an empty body reads as {}; anything else that is not a
    // JSON object refuses the request with 400 invalid_json.
    JsonBody json() const;

    static QString formDecode(const QString &encoded);
};

} // namespace localsuite
