// /__test/... : the request log, fault rules, reset, the listener and the auth switches.
// Registered only with the test flag; these calls need no bearer and are never logged.
#include "test_control_routes.h"

#include "auth_service.h"
#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"
#include "realtime_hub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

namespace localsuite {

namespace {

// Shows one logged request. The optional keys say something by being there: "bodyEncoding" appears
// only when the body is base64, and "faultId" only when a fault is recorded on the entry.
QJsonObject requestJson(const LoggedRequest &entry)
{
    QJsonObject headers;
    // A JSON object holds one value per name, so of a repeated header the first is shown, the same
    // one that Request::header would return.
    for (const auto &h : entry.headers)
        if (!headers.contains(QString::fromLatin1(h.first)))
            headers.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
    QJsonObject o{{QStringLiteral("seq"), entry.seq},       {QStringLiteral("at"), instantText(entry.at)},
                  {QStringLiteral("method"), entry.method}, {QStringLiteral("path"), entry.path},
                  {QStringLiteral("query"), entry.query},   {QStringLiteral("headers"), headers},
                  {QStringLiteral("status"), entry.status}};
    const QString text = QString::fromUtf8(entry.body);
    // The round trip tells text from binary. Bytes that are not valid UTF-8 decode to replacement
    // characters and encode back differently: a lone 0xFF comes back as EF BF BD. Such a body goes
    // out as base64, so a test can still recover the exact bytes.
    if (text.toUtf8() == entry.body) {
        o.insert(QStringLiteral("body"), text);
    } else {
        o.insert(QStringLiteral("body"), QString::fromLatin1(entry.body.toBase64()));
        o.insert(QStringLiteral("bodyEncoding"), QStringLiteral("base64"));
    }
    // Id 0 means that no fault is recorded on this request.
    if (entry.faultId != 0)
        o.insert(QStringLiteral("faultId"), entry.faultId);
    return o;
}

// Shows a fault rule with its id and its hits so far. The body is given as "bodyText" even when
// the rule was posted with a JSON "body", since only the serialised bytes are kept. A count of -1
// stands for no limit.
QJsonObject faultJson(const LocalSuiteServer::ActiveFault &fault)
{
    QJsonObject headers;
    for (const auto &h : fault.rule.headers)
        headers.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
    QJsonObject o{{QStringLiteral("id"), fault.id},
                  {QStringLiteral("method"), fault.rule.method},
                  {QStringLiteral("path"), fault.rule.path},
                  {QStringLiteral("status"), fault.rule.status},
                  {QStringLiteral("bodyText"), QString::fromUtf8(fault.rule.body)},
                  {QStringLiteral("headers"), headers},
                  {QStringLiteral("delayMs"), fault.rule.delayMs},
                  {QStringLiteral("count"), fault.rule.count},
                  {QStringLiteral("hits"), fault.hits}};
    // Shown only when the rule has this condition: an absent "retried" is not the same as false.
    if (fault.rule.retried)
        o.insert(QStringLiteral("retried"), *fault.rule.retried);
    if (fault.rule.drop)
        o.insert(QStringLiteral("drop"), true);
    return o;
}

// Reads a fault rule from a posted body. The path is the one field read without a fallback; the
// others have a default, so a body with just a path gives status 0, no delay, no drop and a count
// of 1.
FaultRule faultFromJson(const JsonBody &body)
{
    FaultRule rule;
    rule.method = body.optString(QStringLiteral("method")).value_or(QString()).toUpper();
    rule.path = body.string(QStringLiteral("path"));
    rule.status = int(body.optInteger(QStringLiteral("status")).value_or(0));
    // "body" goes before "bodyText", which is not looked at when both are sent. A list or an
    // object is serialised compactly; a bare text or number is refused here, and text has to come
    // through "bodyText".
    if (body.has(QStringLiteral("body"))) {
        const QJsonValue v = body.object().value(QStringLiteral("body"));
        rule.body = v.isArray()    ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                    : v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                   : throw HttpError::invalidBody(
                                       QStringLiteral("\"body\" must be an object or a list"));
    } else if (const auto text = body.optString(QStringLiteral("bodyText"))) {
        rule.body = text->toUtf8();
    }
    // Names are lower-cased, as the server keeps header names elsewhere. Values go through
    // QVariant so that numbers and booleans are taken too: 30 becomes "30" and true becomes
    // "true".
    if (const auto headers = body.optObject(QStringLiteral("headers")))
        for (auto it = headers->begin(); it != headers->end(); ++it)
            rule.headers.append({it.key().toLower().toLatin1(), it.value().toVariant().toString().toUtf8()});
    rule.delayMs = int(body.optInteger(QStringLiteral("delayMs")).value_or(0));
    // Over HTTP, 0 also means "no limit".
    rule.count = int(body.optInteger(QStringLiteral("count")).value_or(1));
    // A missing count has already become 1 above, so just an explicit 0 is turned into -1; a count
    // of 3 stays 3.
    if (rule.count == 0)
        rule.count = -1;
    rule.retried = body.optBoolean(QStringLiteral("retried"));
    // A second way to set the same condition, and it replaces a "retried" field sent beside it.
    // Both true and "TRUE" give true and other values give false; without this header the value
    // read above stays.
    if (const auto when = body.optObject(QStringLiteral("whenHeader"));
        when && when->contains(QStringLiteral("x-auth-retried")))
        rule.retried = when->value(QStringLiteral("x-auth-retried"))
                           .toVariant()
                           .toString()
                           .compare(QLatin1String("true"), Qt::CaseInsensitive)
                       == 0;
    if (const auto when = body.optObject(QStringLiteral("whenHeader")))
        for (auto it = when->begin(); it != when->end(); ++it)
            if (it.key().compare(QLatin1String("x-auth-retried"), Qt::CaseInsensitive) != 0)
                rule.whenHeaders.append(
                    {it.key().toLower().toLatin1(), it.value().toVariant().toString().toUtf8()});
    rule.drop = body.optBoolean(QStringLiteral("drop")).value_or(false);
    return rule;
}

} // namespace

// Adds the control routes, or none of them when the test flag is off. The handlers hold references
// to the server and its AuthService, so both have to outlive the routes. Each registration passes
// the TestControl access, and a new route here needs it as well.
void registerTestControlRoutes(LocalSuiteServer &server)
{
    if (!server.options().testControls)
        return;
    constexpr Access control = Access::TestControl;
    AuthService &auth = server.auth();

    // GET /__test/requests?since=<seq>&method=&path=<regex>
    server.route(
        QStringLiteral("GET"), QStringLiteral("/__test/requests"),
        [&server](Request &request) {
            // The bound is exclusive: with since=5 the list starts at entry 6, so a test can pass
            // the last seq it has seen and get only what came later.
            const qint64 since = request.queryInteger(QStringLiteral("since")).value_or(0);
            const QString method = request.queryOr(QStringLiteral("method"));
            // The pattern is not anchored, so "mail" finds the word anywhere in the path, and a
            // missing pattern is empty and matches every path. The validity check matters because
            // an invalid expression matches nothing, which would look like an empty log.
            const QRegularExpression path(request.queryOr(QStringLiteral("path")));
            if (!path.isValid())
                throw HttpError::badRequest(QStringLiteral("invalid_query"),
                                            QStringLiteral("\"path\" is not a valid pattern"));
            QJsonArray list;
            const auto entries = server.requests();
            // The three filters are combined, and the entries keep the order in which the server
            // lists them.
            for (const LoggedRequest &entry : entries)
                if (entry.seq > since
                    && (method.isEmpty() || entry.method.compare(method, Qt::CaseInsensitive) == 0)
                    && path.match(entry.path).hasMatch())
                    list.append(requestJson(entry));
            return Response::data(list);
        },
        control);
    server.route(
        QStringLiteral("DELETE"), QStringLiteral("/__test/requests"),
        [&server](Request &) {
            server.clearRequests();
            return Response::noContent();
        },
        control);

    server.route(
        QStringLiteral("GET"), QStringLiteral("/__test/faults"),
        [&server](Request &) {
            QJsonArray list;
            const auto faults = server.faults();
            for (const auto &fault : faults)
                list.append(faultJson(fault));
            return Response::data(list);
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/faults"),
        [&server](Request &request) {
            // The id in the answer is the one to use for deleting this fault alone, and the one
            // shown as "faultId" in the request log.
            const int id = server.addFault(faultFromJson(request.json()));
            return Response::created(QJsonObject{{QStringLiteral("id"), id}});
        },
        control);
    server.route(
        QStringLiteral("DELETE"), QStringLiteral("/__test/faults"),
        [&server](Request &) {
            server.clearFaults();
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("DELETE"), QStringLiteral("/__test/faults/{id}"),
        [&server](Request &request) {
            // Text that is not a number reads as 0, the value the log uses for no fault.
            if (!server.removeFault(request.param(QStringLiteral("id")).toInt()))
                throw HttpError::notFound(QStringLiteral("No such fault"));
            return Response::noContent();
        },
        control);

    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/reset"),
        [&server](Request &request) {
            // The body may be empty, as json() reads that as {}; the seed is then passed on as
            // empty text. A name outside the list is refused before reset is called, so a misspelt
            // seed leaves the server's data as it was.
            const QString seed = request.json().optString(QStringLiteral("seed")).value_or(QString());
            if (!seed.isEmpty() && seed != QLatin1String("demo") && seed != QLatin1String("minimal")
                && seed != QLatin1String("suggestions") && seed != QLatin1String("empty"))
                throw HttpError::invalidBody(QStringLiteral("Unknown seed"));
            server.reset(seed);
            return Response::noContent();
        },
        control);

    // {"state":"stopped","forMs":n}: closes the listener (after this answer went out) and
    // listens again on the same port after n ms (never when n is absent or 0).
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/listener"),
        [&server](Request &request) {
            const JsonBody body = request.json();
            const QString state = body.string(QStringLiteral("state"));
            const qint64 forMs = body.optInteger(QStringLiteral("forMs")).value_or(0);
            if (state == QLatin1String("stopped")) {
                // The zero timer puts the closing off until control is back in the event loop;
                // closing inside the handler would come before its answer is even returned. The
                // server is the timer's context object, so neither this call nor the delayed
                // resume fires once it is destroyed.
                QTimer::singleShot(0, &server, [&server, forMs] {
                    server.stopListening();
                    if (forMs > 0)
                        QTimer::singleShot(int(forMs), &server, [&server] { server.resumeListening(); });
                });
            } else if (state != QLatin1String("listening") || !server.resumeListening()) {
                throw HttpError::invalidBody(
                    QStringLiteral("\"state\" must be \"stopped\" or \"listening\""));
            }
            return Response::noContent();
        },
        control);

    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/clock"),
        [&server](Request &request) {
            const JsonBody body = request.json();
            // A given instant is stored as its distance from the real clock: at a real time of
            // 10:00:00, a "now" of 12:00:00 the same day gives an offset of 7200000 ms. When "now"
            // is there, "offsetMs" is not read; without it, "offsetMs" is used as it stands.
            if (const auto now = body.optString(QStringLiteral("now")))
                server.setClockOffsetMs(requireInstant(*now).toMSecsSinceEpoch()
                                        - QDateTime::currentMSecsSinceEpoch());
            else
                server.setClockOffsetMs(body.integer(QStringLiteral("offsetMs")));
            // Answers with the server's own time after the change, so the caller can see which
            // instant it ended up with.
            return Response::data(QJsonObject{{QStringLiteral("now"), instantText(server.now())}});
        },
        control);
    server.route(
        QStringLiteral("DELETE"), QStringLiteral("/__test/clock"),
        [&server](Request &) {
            // An offset of 0 puts the server back on the real time.
            server.setClockOffsetMs(0);
            return Response::noContent();
        },
        control);

    // The release manifest: the raw body is served as it is (so broken manifests can be tried).
    server.route(
        QStringLiteral("PUT"), QStringLiteral("/__test/release-manifest"),
        [&server](Request &request) {
            // The bytes are stored without being parsed, and the public manifest route hands them
            // out under a JSON content type whatever they hold.
            server.setReleaseManifest(request.body);
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("DELETE"), QStringLiteral("/__test/release-manifest"),
        [&server](Request &) {
            server.setReleaseManifest({});
            return Response::noContent();
        },
        control);

    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/auth/expire-access"),
        [&auth, &server](Request &request) {
            auth.expireAccessTokens();
            // Realtime connections are left alone unless the body asks for it, so the tokens can
            // expire under an open connection. The hub is checked for null, and without one there
            // is nothing to drop.
            if (request.json().optBoolean(QStringLiteral("closeRealtime")).value_or(false))
                if (RealtimeHub *hub = RealtimeHub::of(server))
                    hub->drop(QStringLiteral("close"));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/auth/revoke"),
        [&auth](Request &request) {
            // The two switches are independent and both default to false: one call can revoke
            // either kind of token or both, and an empty body revokes nothing.
            const JsonBody body = request.json();
            if (body.optBoolean(QStringLiteral("appTokens")).value_or(false))
                auth.revokeAllAppTokens();
            if (body.optBoolean(QStringLiteral("refreshTokens")).value_or(false))
                auth.revokeAllRefreshTokens();
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/auth/ttl"),
        [&auth](Request &request) {
            const qint64 seconds = request.json().integer(QStringLiteral("accessSeconds"));
            // The smallest lifetime is one second; 0 and negative numbers are refused, and the
            // current setting then stays. Tokens that should be expired at once are the business
            // of the expire-access route.
            if (seconds < 1)
                throw HttpError::invalidBody(QStringLiteral("\"accessSeconds\" must be positive"));
            auth.setAccessTtlSeconds(int(seconds));
            return Response::noContent();
        },
        control);
    // {"code":"access_policy_denied"|"mfa_enrollment_required"|null}
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/auth/policy"),
        [&auth](Request &request) {
            auth.setPolicyDenial(request.json().optString(QStringLiteral("code")).value_or(QString()));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/auth/mfa"),
        [&auth](Request &request) {
            auth.setMfaForEveryone(request.json().boolean(QStringLiteral("on")));
            return Response::noContent();
        },
        control);
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/auth/renewal-delay"),
        [&auth](Request &request) {
            // A negative delay is taken as 0 instead of being refused, unlike the lifetime above.
            // The type is spelled out for qMax because the literal 0 is an int and the value read
            // is a qint64, and the template needs both to be the same.
            auth.setRenewalDelayMs(int(qMax<qint64>(0, request.json().integer(QStringLiteral("delayMs")))));
            return Response::noContent();
        },
        control);
}

} // namespace localsuite
