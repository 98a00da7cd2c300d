/*
 * Creates the hub of a server and registers the HTTP routes that steer it, all with
 * Access::TestControl. Each handler reads the request and makes a call on the hub, which holds all
 * the state, so a setting made by one request affects later connections and frames. The refusal
 * and silence settings last until another request changes them or the server is reset.
 */
#include "realtime_routes.h"

#include "http_error.h"
#include "local_suite_server.h"
#include "realtime_hub.h"

#include <QJsonArray>

namespace localsuite {

void registerRealtimeRoutes(LocalSuiteServer &server)
{
    // The server owns the hub as its QObject parent. The handlers capture the bare pointer, so
    // they must not run once the server has deleted its children.
    auto *hub = new RealtimeHub(server);
    constexpr Access control = Access::TestControl;

    server.route(
        QStringLiteral("GET"), QStringLiteral("/__test/realtime"),
        [hub](Request &) { return Response::data(hub->connectionsJson()); }, control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/realtime/drop"),
        [hub](Request &request) {
            const JsonBody body = request.json();
            const QString how = body.optString(QStringLiteral("how")).value_or(QStringLiteral("close"));
            // Checked here because drop() treats a word it does not know as a plain close.
            if (how != QLatin1String("close") && how != QLatin1String("error")
                && how != QLatin1String("abort"))
                throw HttpError::invalidBody(QStringLiteral("how: close, error or abort"));
            hub->drop(how, body.optString(QStringLiteral("message")).value_or(QString()));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/realtime/refuse"),
        [hub](Request &request) {
            const JsonBody body = request.json();
            const QString how = body.optString(QStringLiteral("how")).value_or(QStringLiteral("http"));
            // takeRefusal compares this word exactly, so an unknown one would be stored and never
            // match.
            if (how != QLatin1String("http") && how != QLatin1String("error")
                && how != QLatin1String("ignore"))
                throw HttpError::invalidBody(QStringLiteral("how: http, error or ignore"));
            // Both numbers default to 0, so {} turns refusing off. {"count":3} makes the next
            // three upgrades fail with 503 and lets the fourth through.
            hub->refuse(int(body.optInteger(QStringLiteral("count")).value_or(0)), how,
                        int(body.optInteger(QStringLiteral("forMs")).value_or(0)));
            return Response::noContent();
        },
        control);
    // {"message":"Access refused"} or {"message":null} (no header); {} gives back the
    // server's own words.
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/realtime/refusal-message"),
        [hub](Request &request) {
            const JsonBody body = request.json();
            // An absent key and a null mean different things, so the raw object is asked for the
            // key before has() is used to tell null from text.
            if (!body.object().contains(QStringLiteral("message")))
                hub->useOwnRefusalMessage();
            else if (!body.has(QStringLiteral("message")))
                hub->setRefusalMessage(std::nullopt);
            else
                hub->setRefusalMessage(body.string(QStringLiteral("message")));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/realtime/close-on-refusal"),
        [hub](Request &request) {
            hub->setCloseOnRefusal(request.json().boolean(QStringLiteral("on")));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/realtime/silence"),
        [hub](Request &request) {
            hub->setSilent(request.json().boolean(QStringLiteral("on")));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/realtime/push"),
        [hub](Request &request) {
            const JsonBody body = request.json();
            QList<QPair<QString, QString>> headers;
            const QJsonObject given = body.optObject(QStringLiteral("headers")).value_or(QJsonObject());
            // QJsonObject iterates in key order, so the headers go out sorted by name and not as
            // written in the request. A value that is not a string becomes an empty one.
            for (auto it = given.begin(); it != given.end(); ++it)
                headers.append({it.key(), it.value().toString()});
            // Without userId the push goes to all users. The result counts subscriptions, so 0
            // means that nobody was listening on the mail queue.
            const int sent = hub->push(body.optString(QStringLiteral("userId")).value_or(QString()), headers,
                                       body.string(QStringLiteral("bodyText")).toUtf8());
            return Response::data(QJsonObject{{QStringLiteral("sent"), sent}});
        },
        control);
}

} // namespace localsuite
