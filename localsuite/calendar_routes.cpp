// Calendars and the creation of events (the reading pane turns dates found in mail into
// events). Occurrence listing and editing come with the calendar screen.
#include "calendar_routes.h"

#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace localsuite {

void registerCalendarRoutes(LocalSuiteServer &server)
{
    server.db().addTable(QStringLiteral("calendars"),
                         QStringLiteral(
                             "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, "
                             "is_default INTEGER NOT NULL, color TEXT, position INTEGER NOT NULL"));
    server.db().addTable(QStringLiteral("calendar_events"),
                         QStringLiteral(
                             "id TEXT PRIMARY KEY, calendar_id TEXT NOT NULL, title TEXT NOT NULL, "
                             "start_at TEXT NOT NULL, end_at TEXT NOT NULL, all_day INTEGER NOT NULL, "
                             "source_service TEXT, source_ref TEXT, description TEXT, location TEXT"));

    server.addSeeder([&server](const QString &seed) {
        if (seed == QLatin1String("empty"))
            return;
        Database &db = server.db();
        const auto users = db.all(QStringLiteral("SELECT id FROM users ORDER BY id"));
        for (const QVariantMap &user : users) {
            const QString userId = user.value(QStringLiteral("id")).toString();
            // Two calendars, the default one second.
            const QStringList names{QStringLiteral("Personal"), QStringLiteral("Work")};
            for (int i = 0; i < names.size(); ++i) {
                const qint64 number = db.nextValue(QStringLiteral("calendars"));
                db.exec(QStringLiteral(
                            "INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("cal-%1").arg(number), userId, names.at(i), i == 1 ? 1 : 0,
                         i == 1 ? QStringLiteral("#2563EB") : QVariant(), number});
            }
        }
    });

    server
        .route(QStringLiteral("GET"), QStringLiteral("/api/v1/calendar/calendars"),
               [&server](Request &request) {
                   QJsonArray list;
                   const auto rows = server.db().all(QStringLiteral(
                                                         "SELECT id, name, is_default, color FROM calendars "
                                                         "WHERE user_id = ? ORDER BY position"),
                                                     {request.userId});
                   for (const QVariantMap &row : rows) {
                       const QVariant color = row.value(QStringLiteral("color"));
                       list.append(
                           QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                                       {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                                       {QStringLiteral("isDefault"),
                                        row.value(QStringLiteral("is_default")).toInt() == 1},
                                       {QStringLiteral("color"),
                                        color.isNull() ? QJsonValue() : QJsonValue(color.toString())}});
                   }
                   return Response::data(list);
               });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/calendar/events"), [&server](Request &request) {
        const JsonBody body = request.json();
        const QString calendarId = body.string(QStringLiteral("calendarId"));
        const QString title = body.string(QStringLiteral("title"));
        const QDateTime start = requireInstant(body.string(QStringLiteral("startAt")));
        const QDateTime end = requireInstant(body.string(QStringLiteral("endAt")));
        const bool allDay = body.boolean(QStringLiteral("allDay"));
        const QString sourceService = body.string(QStringLiteral("sourceService"));
        const std::optional<QString> sourceRef = body.optString(QStringLiteral("sourceRef"));
        const auto owned = server.db().all(QStringLiteral(
                                               "SELECT id FROM calendars WHERE id = ? AND user_id = ?"),
                                           {calendarId, request.userId});
        if (owned.isEmpty())
            throw HttpError::notFound(QStringLiteral("Unknown calendar"));
        if (end <= start)
            throw HttpError::badRequest(QStringLiteral("invalid_range"),
                                        QStringLiteral("endAt must follow startAt"));
        const QString id = QStringLiteral("evt-%1").arg(
            server.db().nextValue(QStringLiteral("calendar_events")));
        server.db().exec(QStringLiteral(
                             "INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, "
                             "all_day, source_service, source_ref, description, location) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, calendarId, title, instantText(start), instantText(end), allDay ? 1 : 0,
                          sourceService, sourceRef ? QVariant(*sourceRef) : QVariant(),
                          body.optString(QStringLiteral("description")).value_or(QString()),
                          body.optString(QStringLiteral("location")).value_or(QString())});
        return Response::created(QJsonObject{{QStringLiteral("id"), id}});
    });
}

} // namespace localsuite
