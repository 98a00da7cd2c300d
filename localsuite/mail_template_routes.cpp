// The user's mail templates: listed in creation order, created, deleted; never edited.
#include "mail_template_routes.h"

#include "http_error.h"
#include "json_body.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace localsuite {

namespace {

// Shapes the rows of the list. The POST route builds the same four keys by hand, so a field added
// here has to be added there as well.
QJsonObject templateJson(const QVariantMap &row)
{
    return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                       {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                       {QStringLiteral("subject"), row.value(QStringLiteral("subject")).toString()},
                       {QStringLiteral("body"), row.value(QStringLiteral("body")).toString()}};
}

} // namespace

void registerMailTemplateRoutes(LocalSuiteServer &server)
{
    // user_id ties a template to its owner and position gives the listing order; neither is part
    // of the JSON answers.
    server.db().addTable(QStringLiteral("mail_templates"),
                         QStringLiteral(
                             "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, "
                             "subject TEXT NOT NULL, body TEXT NOT NULL, position INTEGER NOT NULL"));

    // Filtered by the caller's id, so a user sees none of the others' templates. A user without
    // templates gets an empty array.
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/mail-templates"), [&server](Request &request) {
        QJsonArray list;
        const auto rows = server.db().all(QStringLiteral("SELECT id, name, subject, body FROM mail_templates "
                                                         "WHERE user_id = ? ORDER BY position"),
                                          {request.userId});
        for (const QVariantMap &row : rows)
            list.append(templateJson(row));
        return Response::data(list);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), [&server](Request &request) {
        const JsonBody body = request.json();
        // Trimmed before the test, so a name made of spaces is refused just like a missing one.
        const QString name = body.optString(QStringLiteral("name")).value_or(QString()).trimmed();
        if (name.isEmpty())
            throw HttpError::invalidBody(QStringLiteral("A template needs a name"));
        // Unlike the name, the subject and the body are not trimmed: leading spaces and blank
        // lines stay as typed.
        const QString subject = body.optString(QStringLiteral("subject")).value_or(QString());
        const QString text = body.optString(QStringLiteral("body")).value_or(QString());
        // The same number makes the id and the position: 12 gives "tpl-12", listed after "tpl-11".
        // Ordering by the id as text would put "tpl-12" before "tpl-2".
        const qint64 number = server.db().nextValue(QStringLiteral("mail_templates"));
        const QString id = QStringLiteral("tpl-%1").arg(number);
        server.db().exec(QStringLiteral(
                             "INSERT INTO mail_templates (id, user_id, name, subject, body, position) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
                         {id, request.userId, name, subject, text, number});
        // Built from the values just written, without reading the row back.
        return Response::created(QJsonObject{{QStringLiteral("id"), id},
                                             {QStringLiteral("name"), name},
                                             {QStringLiteral("subject"), subject},
                                             {QStringLiteral("body"), text}});
    });

    server.route(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/{id}"),
                 [&server](Request &request) {
                     const QString id = request.param(QStringLiteral("id"));
                     // Asks for the id together with the owner, so another user's template gives
                     // the same not-found answer as an id that does not exist.
                     const auto rows
                         = server.db().all(QStringLiteral(
                                               "SELECT id FROM mail_templates WHERE user_id = ? AND id = ?"),
                                           {request.userId, id});
                     if (rows.isEmpty())
                         throw HttpError::notFound();
                     // The id is enough here: it is the primary key, and the query above has
                     // settled whose row it is. Keep that check first, since this statement would
                     // delete any user's template.
                     server.db().exec(QStringLiteral("DELETE FROM mail_templates WHERE id = ?"), {id});
                     return Response::noContent();
                 });
}

} // namespace localsuite
