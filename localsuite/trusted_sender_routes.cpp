// The user's trusted senders: addresses or domains whose mail shows remote images.
#include "trusted_sender_routes.h"

#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace localsuite {

namespace {

// Turns a row into the JSON sent to the client. A column missing from the row becomes an empty
// string, so a query feeding this must select id, kind and value.
QJsonObject entryJson(const QVariantMap &row)
{
    return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                       {QStringLiteral("kind"), row.value(QStringLiteral("kind")).toString()},
                       {QStringLiteral("value"), row.value(QStringLiteral("value")).toString()}};
}

} // namespace

// The table is declared before the handlers that query it. They hold the server by reference, so
// it must outlive them.
void registerTrustedSenderRoutes(LocalSuiteServer &server)
{
    server.db().addTable(QStringLiteral("trusted_senders"),
                         QStringLiteral("id TEXT PRIMARY KEY, user_id TEXT NOT NULL, kind TEXT NOT NULL, "
                                        "value TEXT NOT NULL, position INTEGER NOT NULL"));

    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/trusted-senders"), [&server](Request &request) {
        QJsonArray list;
        // Bound to the caller's user id, so one user never sees another's entries. The position
        // sets the order but is not sent.
        const auto rows = server.db().all(
            QStringLiteral("SELECT id, kind, value FROM trusted_senders WHERE user_id = ? ORDER BY position"),
            {request.userId});
        for (const QVariantMap &row : rows)
            list.append(entryJson(row));
        return Response::data(list);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/trusted-senders"), [&server](Request &request) {
        const JsonBody body = request.json();
        const QString kind = body.string(QStringLiteral("kind"));
        const QString value = body.string(QStringLiteral("value")).trimmed();
        // The match is exact: "address" in lower case is refused.
        if (kind != u"ADDRESS" && kind != u"DOMAIN")
            throw HttpError::badRequest(QStringLiteral("invalid_body"), QStringLiteral("Unknown kind"));
        if (value.isEmpty())
            throw HttpError::badRequest(QStringLiteral("invalid_body"), QStringLiteral("Blank value"));
        const auto existing = server.db().all(
            QStringLiteral(
                "SELECT id, kind, value FROM trusted_senders WHERE user_id = ? AND kind = ? AND value = ?"),
            {request.userId, kind, value});
        // Adding the same kind and value again inserts nothing: the answer is the stored entry
        // with its first id.
        if (!existing.isEmpty())
            return Response::data(entryJson(existing.first()));
        // One number serves twice: 7 gives the id "ts-7" and the position 7.
        const qint64 number = server.db().nextValue(QStringLiteral("trusted_senders"));
        const QString id = QStringLiteral("ts-%1").arg(number);
        server.db().exec(
            QStringLiteral(
                "INSERT INTO trusted_senders (id, user_id, kind, value, position) VALUES (?, ?, ?, ?, ?)"),
            {id, request.userId, kind, value, number});
        return Response::created(QJsonObject{{QStringLiteral("id"), id},
                                             {QStringLiteral("kind"), kind},
                                             {QStringLiteral("value"), value}});
    });

    server.route(QStringLiteral("DELETE"), QStringLiteral("/api/v1/trusted-senders/{id}"),
                 [&server](Request &request) {
                     // Checks ownership before the delete: another user's id ends in the same
                     // not-found error as an unknown one.
                     const auto rows
                         = server.db().all(QStringLiteral(
                                               "SELECT id FROM trusted_senders WHERE user_id = ? AND id = ?"),
                                           {request.userId, request.param(QStringLiteral("id"))});
                     if (rows.isEmpty())
                         throw HttpError::notFound();
                     // The id alone is enough here: it is the primary key, and the lookup above
                     // has tied it to this user.
                     server.db().exec(QStringLiteral("DELETE FROM trusted_senders WHERE id = ?"),
                                      {request.param(QStringLiteral("id"))});
                     return Response::noContent();
                 });
}

} // namespace localsuite
