// Chat conversations. The listing is a page object without the usual envelope.
#include "channel_routes.h"

#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace localsuite {

// Inserts one channel for the user with this email, who must already exist. A channel row belongs
// to a single user. An absent id or topic is stored as NULL, and the listing then leaves that key
// out.
void addChannel(LocalSuiteServer &server, const QString &email, const std::optional<QString> &id,
                const QString &name, const QString &type, const std::optional<QString> &topic, bool favorite)
{
    Database &db = server.db();
    const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                               .toString();
    // The position comes from a running number, so channels are listed in the order they were
    // added.
    db.exec(QStringLiteral(
                "INSERT INTO channels (channel_id, user_id, name, type, topic, favorite, position) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {id ? QVariant(*id) : QVariant(), userId, name, type, topic ? QVariant(*topic) : QVariant(),
             favorite ? 1 : 0, db.nextValue(QStringLiteral("channels"))});
}

// Creates the two tables, then registers the demo seeder and the routes for listing channels and
// posting a message. The lambdas keep a reference to the server, which must outlive them.
void registerChannelRoutes(LocalSuiteServer &server)
{
    Database &db = server.db();
    // channel_id may be NULL and is not a key, so a channel can be listed without an id; such a
    // channel cannot be posted to.
    db.addTable(QStringLiteral("channels"),
                QStringLiteral(
                    "channel_id TEXT, user_id TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, "
                    "topic TEXT, favorite INTEGER NOT NULL, position INTEGER NOT NULL"));
    db.addTable(QStringLiteral("channel_messages"),
                QStringLiteral("id TEXT PRIMARY KEY, channel_id TEXT NOT NULL, user_id TEXT NOT NULL, "
                               "body TEXT NOT NULL, sent_at TEXT NOT NULL"));

    // Only the "demo" seed has channels, and it needs the demo user to be in the users table
    // before it runs.
    server.addSeeder([&server](const QString &seed) {
        if (seed != QLatin1String("demo"))
            return;
        const QString demo = QStringLiteral("demo@example.test");
        addChannel(server, demo, QStringLiteral("ch-general"), QStringLiteral("Général"),
                   QStringLiteral("CHANNEL"), QStringLiteral("Annonces de l'équipe"), false);
        addChannel(server, demo, QStringLiteral("ch-produit"), QStringLiteral("Équipe produit"),
                   QStringLiteral("CHANNEL"), QStringLiteral("Feuille de route et priorités"), true);
        // A direct conversation has no topic, so its entry in the listing has no topic key.
        addChannel(server, demo, QStringLiteral("ch-camille"), QStringLiteral("Camille Durand"),
                   QStringLiteral("DIRECT"), std::nullopt, false);
        addChannel(server, demo, QStringLiteral("ch-support"), QStringLiteral("support clients"),
                   QStringLiteral("CHANNEL"), QString(), true);
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/channels"), [&server](Request &request) {
        const int size = request.querySize(QStringLiteral("limit"), 100);
        // Pages count from 0; a missing or negative page becomes the first one.
        const qint64 page = std::max<qint64>(0, request.queryInteger(QStringLiteral("page")).value_or(0));
        // With size 50, page 2 skips 100 rows. The product is computed in 64 bits because page is
        // a qint64. A page past the end gives an empty content list, not an error.
        const auto rows = server.db().all(QStringLiteral(
                                              "SELECT channel_id, name, type, topic, favorite FROM channels "
                                              "WHERE user_id = ? ORDER BY position LIMIT ? OFFSET ?"),
                                          {request.userId, size, page * size});
        // Counts all the user's channels, not just this page, so that the client can tell how many
        // pages there are.
        const qint64 total = server.db()
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM channels WHERE user_id = ?"),
                                         {request.userId})
                                 .toLongLong();
        QJsonArray content;
        for (const QVariantMap &row : rows) {
            QJsonObject channel{{QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                                {QStringLiteral("type"), row.value(QStringLiteral("type")).toString()},
                                {QStringLiteral("favorite"),
                                 row.value(QStringLiteral("favorite")).toInt() == 1}};
            // A NULL id or topic is omitted rather than sent as null.
            if (!row.value(QStringLiteral("channel_id")).isNull())
                channel.insert(QStringLiteral("id"), row.value(QStringLiteral("channel_id")).toString());
            if (!row.value(QStringLiteral("topic")).isNull())
                channel.insert(QStringLiteral("topic"), row.value(QStringLiteral("topic")).toString());
            content.append(channel);
        }
        // totalPages rounds up: 101 channels at size 50 give (101 + 49) / 50 = 3, and 100 give 2.
        // No channels give 0 pages.
        return Response::json(
            QJsonObject{{QStringLiteral("content"), content},
                        {QStringLiteral("page"), page},
                        {QStringLiteral("size"), size},
                        {QStringLiteral("totalElements"), total},
                        {QStringLiteral("totalPages"), total == 0 ? 0 : (total + size - 1) / size}});
    });

    // Stores a message in one of the caller's channels and returns it as stored.
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/channels/{channelId}/messages"),
                 [&server](Request &request) {
                     const QString channelId = request.param(QStringLiteral("channelId"));
                     // A missing body becomes an empty string, so it is refused by the same check
                     // as a blank one.
                     const QString body = request.json().optString(QStringLiteral("body")).value_or(QString());
                     // Trimming serves the test only; the message is stored and returned with its
                     // spaces as sent.
                     if (body.trimmed().isEmpty())
                         throw HttpError::invalidBody(QStringLiteral("A message needs a body"));
                     // Requires the channel to belong to the caller; another user's channel
                     // answers 404 like an unknown one.
                     if (!server.db().one(QStringLiteral(
                                              "SELECT channel_id FROM channels WHERE channel_id = ? AND "
                                              "user_id = ?"),
                                          {channelId, request.userId}))
                         throw HttpError::notFound(QStringLiteral("Unknown channel"));
                     const QString id = server.mintId(QStringLiteral("chm"));
                     // Taken once, so the stored time and the one in the answer are the same.
                     const QString sentAt = instantText(server.now());
                     server.db().exec(QStringLiteral(
                                          "INSERT INTO channel_messages (id, channel_id, user_id, body, "
                                          "sent_at) VALUES (?, ?, ?, ?, ?)"),
                                      {id, channelId, request.userId, body, sentAt});
                     return Response::created(QJsonObject{{QStringLiteral("id"), id},
                                                          {QStringLiteral("channelId"), channelId},
                                                          {QStringLiteral("body"), body},
                                                          {QStringLiteral("sentAt"), sentAt}});
                 });
}

} // namespace localsuite
