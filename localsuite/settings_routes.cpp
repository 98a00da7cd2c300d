// The user's settings: a key -> text map.
#include "settings_routes.h"

#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonObject>

namespace localsuite {

namespace {

// Reads all the settings of one user; a user without rows gets an empty object, not an error.
QJsonObject storedSettings(Database &db, const QString &userId)
{
    QJsonObject map;
    const auto rows = db.all(QStringLiteral(
                                 "SELECT key, value FROM user_settings WHERE user_id = ? ORDER BY key"),
                             {userId});
    for (const QVariantMap &row : rows)
        map.insert(row.value(QStringLiteral("key")).toString(), row.value(QStringLiteral("value")).toString());
    return map;
}

} // namespace

void registerSettingsRoutes(LocalSuiteServer &server)
{
    // The primary key on user and key is what the ON CONFLICT clause of the PUT route relies on;
    // without it SQLite would refuse that statement.
    server.db().addTable(QStringLiteral("user_settings"),
                         QStringLiteral("user_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
                                        "PRIMARY KEY (user_id, key)"));

    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/settings"), [&server](Request &request) {
        return Response::data(storedSettings(server.db(), request.userId));
    });

    server.route(QStringLiteral("PUT"), QStringLiteral("/api/v1/settings"), [&server](Request &request) {
        const QJsonObject changes = request.json().objectAt(QStringLiteral("settings"));
        // All values are checked before the first write, so one number or null among them refuses
        // the whole change.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            if (!it.value().isString())
                throw HttpError::invalidBody(QStringLiteral("Setting \"%1\" must be text").arg(it.key()));
        // The change is merged, not a replacement: with {"a":"1","b":"2"} stored, sending
        // {"b":"3","c":"4"} leaves a at "1", sets b to "3" and adds c. The transaction keeps the
        // writes of one request together.
        server.db().transaction([&] {
            for (auto it = changes.begin(); it != changes.end(); ++it)
                server.db().exec(QStringLiteral(
                                     "INSERT INTO user_settings (user_id, key, value) VALUES (?, ?, ?) "
                                     "ON CONFLICT(user_id, key) DO UPDATE SET value = excluded.value"),
                                 {request.userId, it.key(), it.value().toString()});
        });
        // Answers with the whole map after the merge, including keys the request did not name.
        return Response::data(storedSettings(server.db(), request.userId));
    });
}

} // namespace localsuite
