// What client tests rely on in the local suite server: answer shapes, auth, faults, the
// request log, path and query decoding, and the listener switch.
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include "build_config.h"
#include "localsuite/auth_service.h"
#include "localsuite/dates.h"
#include "localsuite/http_error.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace localsuite;

namespace {

// Checks the local suite server through real HTTP and WebSocket connections, with a few tests
// calling its parsing and database code directly. start() sends a request, finish() waits for it
// and turns the reply into an Answer, and call() does both in one go; tests about overlapping
// requests use the two halves separately. Behaviour is changed through /__test/ controls or
// directly on the server object, and has to be in place before the request it should affect. Tests
// build their own servers, so tokens, faults and logs do not carry over between them.
struct Answer {
    // Stays 0 when no HTTP answer came, as after a refused, dropped or timed-out connection.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Kept beside the parsed form, because some tests compare the exact bytes and others receive
    // no JSON object at all.
    QByteArray body;
    QJsonObject json;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Names are compared without regard to case, as HTTP defines them. The first match wins, and
    // an absent header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    // Prefers "error" and falls back to "code", so both spellings of an error body can be checked;
    // an answer with neither gives an empty string.
    QString errorCode() const
    {
        return json.contains(QStringLiteral("error")) ? json.value(QStringLiteral("error")).toString()
                                                      : json.value(QStringLiteral("code")).toString();
    }
    QJsonObject dataObject() const { return json.value(QStringLiteral("data")).toObject(); }
};

// Decodes one dot-separated part of a token: 0 is the header, 1 the claims. The tokens carry no
// padding, which fromBase64() accepts.
QByteArray payloadOf(const QString &jwt, int part)
{
    return QByteArray::fromBase64(jwt.section(QLatin1Char('.'), part, part).toLatin1(),
                                  QByteArray::Base64UrlEncoding);
}

} // namespace

class LocalSuiteServerTest : public QObject {
    Q_OBJECT

private:
    QNetworkAccessManager nam_;

    // Returns at once with the request under way, so that a test can send others meanwhile. The
    // caller owns what follows: pass the reply to finish(), or abort it and call deleteLater().
    QNetworkReply *start(LocalSuiteFixture &suite, const QByteArray &method, const QString &pathAndQuery,
                         const QByteArray &body = {}, const QString &token = {},
                         const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        // Strict parsing does not repair the text, so the escapes a test writes, such as %2B
        // beside a plain +, are what the server receives.
        QNetworkRequest request(QUrl(suite.origin().toString() + pathAndQuery, QUrl::StrictMode));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        // Set last, so a header given by the test replaces one of the same name set above.
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        return nam_.sendCustomRequest(request, method, body);
    }

    // Waits for the reply, copies what the tests need and schedules its deletion, so the pointer
    // must not be used afterwards.
    static Answer finish(QNetworkReply *reply)
    {
        // finished() is not emitted a second time, so waiting on a completed reply would last
        // until the time limit.
        if (!reply->isFinished()) {
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // On expiry the loop ends with the reply unfinished; its status then reads as 0 and
            // the caller's check fails instead of the run hanging.
            QTimer::singleShot(hang_guard::kLimitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        // Reading drains the reply, so the JSON is parsed from this copy. A body that is not a
        // JSON object leaves json empty.
        a.body = reply->readAll();
        a.json = QJsonDocument::fromJson(a.body).object();
        a.headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return a;
    }

    Answer call(LocalSuiteFixture &suite, const QByteArray &method, const QString &pathAndQuery,
                const QByteArray &body = {}, const QString &token = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return finish(start(suite, method, pathAndQuery, body, token, headers));
    }

    // A plain helper that shares its name with the login() test slot; the arguments tell them
    // apart. It returns refusals as they are, so tests can look at them.
    Answer login(LocalSuiteFixture &suite, const QString &email,
                 const QString &password = QStringLiteral("demo1234"), const QString &code = {})
    {
        QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
        // Leaves the member out when there is no code: the "no code" rows send none at all, not an
        // empty one.
        if (!code.isEmpty())
            body.insert(QStringLiteral("mfaCode"), code);
        return call(suite, "POST", QStringLiteral("/api/v1/auth/login"), QJsonDocument(body).toJson());
    }

private Q_SLOTS:
    void answerShapes_data();
    void answerShapes();
    void login_data();
    void login();
    void accessTokenShape();
    void tokenRenewalAndRevocation();
    void expiredAccessTokens();
    void faults_data();
    void faults();
    void faultsOverHttp();
    void faultDelayDoesNotBlockOtherRequests();
    void heldFaultAnswersOnceReleased_data();
    void heldFaultAnswersOnceReleased();
    void renewalDelayOverlapsOtherAnswers();
    void requestLogKeepsRawRequest();
    void routingDecodesSegmentsAndPrefersLiterals();
    void requestDecoding_data();
    void requestDecoding();
    void dates_data();
    void dates();
    void accountsAndSettings();
    void releaseManifest();
    void resetRestoresSeed();
    void serversOfOneProcessStartFromTheSameRows_data();
    void serversOfOneProcessStartFromTheSameRows();
    void stopRefusesConnections();
    void webSocketUpgrade();
    void bearerRefusalAnswers_data();
    void bearerRefusalAnswers();
    void depositAnnouncesTheNewMessage();
};

// Envelope, error bodies, trace ids and the common refusals.
void LocalSuiteServerTest::answerShapes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");
    // An empty code stands for success: the test then expects either a "data" object or, with 204,
    // no body.
    QTest::addColumn<QString>("code");

    QTest::newRow("envelope") << QByteArray("GET") << "/api/v1/settings" << QByteArray() << true << 200 << "";
    QTest::newRow("no bearer") << QByteArray("GET") << "/api/v1/settings" << QByteArray() << false << 401
                               << "unauthorized";
    // Sent with a valid token, so that the 404 is about the route and not about access.
    QTest::newRow("unknown route") << QByteArray("GET") << "/api/v1/nothing-here" << QByteArray() << true
                                   << 404 << "not_found";
    QTest::newRow("wrong method") << QByteArray("DELETE") << "/api/v1/settings" << QByteArray() << true << 405
                                  << "method_not_allowed";
    QTest::newRow("malformed JSON") << QByteArray("PUT") << "/api/v1/settings" << QByteArray("{\"settings\":")
                                    << true << 400 << "invalid_json";
    // Valid JSON, yet refused with the code for malformed input: a body has to be an object before
    // its members are looked at.
    QTest::newRow("not an object") << QByteArray("PUT") << "/api/v1/settings" << QByteArray("[1]") << true
                                   << 400 << "invalid_json";
    // The JSON parses here, so the code changes to invalid_body, which is about the members.
    QTest::newRow("wrong member type")
        << QByteArray("PUT") << "/api/v1/settings" << QByteArray("{\"settings\":{\"density\":3}}") << true
        << 400 << "invalid_body";
    QTest::newRow("missing member") << QByteArray("PUT") << "/api/v1/settings" << QByteArray("{}") << true
                                    << 400 << "invalid_body";
    QTest::newRow("no content") << QByteArray("POST") << "/api/v1/auth/logout" << QByteArray("{}") << true
                                << 204 << "";
    QTest::newRow("test controls hidden")
        << QByteArray("GET") << "/__test/requests" << QByteArray() << false << 404 << "not_found";
}

// Checks one request per row, including the trace id that ties an error body to its response
// header.
void LocalSuiteServerTest::answerShapes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, withToken);
    QFETCH(int, status);
    QFETCH(QString, code);

    if (path.startsWith(QLatin1String("/__test/"))) {
        // Without the test flag the controls do not exist.
        LocalSuiteServer plain;
        // A server with default options has to be started by hand; the fixture used in the other
        // rows offers the controls.
        QVERIFY(plain.start());
        const Answer a = finish(nam_.get(QNetworkRequest(QUrl(plain.origin().toString() + path))));
        QCOMPARE(a.status, status);
        QCOMPARE(a.errorCode(), code);
        return;
    }
    LocalSuiteFixture suite;
    const Answer a = call(suite, method, path, body, withToken ? suite.accessTokenFor() : QString());
    QCOMPARE(a.status, status);
    // Present on successes and refusals alike, so it is checked before the cases split.
    const QByteArray requestId = a.header("x-request-id");
    QVERIFY(requestId.startsWith("req-"));
    if (status == 204) {
        QVERIFY(a.body.isEmpty());
    } else if (code.isEmpty()) {
        QVERIFY(a.json.value(QStringLiteral("data")).isObject());
    } else {
        QCOMPARE(a.errorCode(), code);
        // The body's traceId repeats the header, so an error a client reports can be matched to
        // its response.
        QCOMPARE(a.json.value(QStringLiteral("traceId")).toString(), QString::fromLatin1(requestId));
        QVERIFY(!a.json.value(QStringLiteral("message")).toString().isEmpty());
    }
}

void LocalSuiteServerTest::login_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("mfaCode");
    // The mode is set through a test control before the login; an empty one leaves the server as
    // it starts.
    QTest::addColumn<QString>("mode"); // "", "policy" or "mfa-all"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("demo user") << "demo@example.test"
                               << "demo1234"
                               << ""
                               << "" << 200 << "";
    QTest::newRow("address case ignored") << "Demo@Example.test"
                                          << "demo1234"
                                          << ""
                                          << "" << 200 << "";
    QTest::newRow("wrong password") << "demo@example.test"
                                    << "nope"
                                    << ""
                                    << "" << 401 << "invalid_credentials";
    // Answered exactly like a wrong password, so the reply does not tell whether the address
    // exists.
    QTest::newRow("unknown user") << "ghost@example.test"
                                  << "demo1234"
                                  << ""
                                  << "" << 401 << "invalid_credentials";
    // The password is right, so the server asks for the second factor. A code that is sent but
    // wrong gets mfa_invalid instead, as the next row shows.
    QTest::newRow("mfa: no code") << "mfa@example.test"
                                  << "demo1234"
                                  << ""
                                  << "" << 401 << "mfa_required";
    QTest::newRow("mfa: wrong code") << "mfa@example.test"
                                     << "demo1234"
                                     << "654321"
                                     << "" << 401 << "mfa_invalid";
    QTest::newRow("mfa: right code") << "mfa@example.test"
                                     << "demo1234"
                                     << "123456"
                                     << "" << 200 << "";
    // The same user and password as in the first row; only the mode makes the code necessary.
    QTest::newRow("mfa mode: demo without code") << "demo@example.test"
                                                 << "demo1234"
                                                 << ""
                                                 << "mfa-all" << 401 << "mfa_required";
    QTest::newRow("mfa mode: demo with code") << "demo@example.test"
                                              << "demo1234"
                                              << "123456"
                                              << "mfa-all" << 200 << "";
    // Refused with 403 although the password is right: the policy stands above the credentials.
    QTest::newRow("access policy") << "demo@example.test"
                                   << "demo1234"
                                   << ""
                                   << "policy" << 403 << "access_policy_denied";
}

void LocalSuiteServerTest::login()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, mfaCode);
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QString, code);

    LocalSuiteFixture suite;
    // Both controls answer 204. Checking that here keeps a failed set-up from looking like a wrong
    // login result.
    if (mode == QLatin1String("policy"))
        QCOMPARE(call(suite, "POST", QStringLiteral("/__test/auth/policy"),
                      R"({"code":"access_policy_denied"})")
                     .status,
                 204);
    if (mode == QLatin1String("mfa-all"))
        QCOMPARE(call(suite, "POST", QStringLiteral("/__test/auth/mfa"), R"({"on":true})").status, 204);

    const Answer a = login(suite, email, password, mfaCode);
    QCOMPARE(a.status, status);
    // Refusals end here, since their answer has no token to inspect.
    if (!code.isEmpty()) {
        QCOMPARE(a.json.value(QStringLiteral("error")).toString(), code);
        return;
    }
    const QJsonObject data = a.dataObject();
    QCOMPARE(data.value(QStringLiteral("token_type")).toString(), QStringLiteral("Bearer"));
    QCOMPARE(data.value(QStringLiteral("expires_in")).toInt(), 900);
    QVERIFY(data.value(QStringLiteral("refresh_token")).toString().startsWith(QLatin1String("rt-")));
    // The refresh token has no dots and so cannot be taken for a JWT, unlike the access token.
    QVERIFY(!data.value(QStringLiteral("refresh_token")).toString().contains(QLatin1Char('.')));
    const QString access = data.value(QStringLiteral("access_token")).toString();
    // Uses the token on a protected route, as a well-formed token might still not be accepted.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, access).status, 200);
}

void LocalSuiteServerTest::accessTokenShape()
{
    Options options;
    // Differs from the 900 seconds other tests see, so the expiry below can only come from this
    // option.
    options.accessTtlSeconds = 120;
    LocalSuiteFixture suite(options);
    const QString token = suite.accessTokenFor(QStringLiteral("other@example.test"));
    // Two dots separate the three parts of a signed JWT.
    QCOMPARE(token.count(QLatin1Char('.')), 2);
    QVERIFY(!token.contains(QLatin1Char('='))); // unpadded
    const QByteArray header = payloadOf(token, 0);
    QVERIFY(!header.contains("HS512"));
    QCOMPARE(QJsonDocument::fromJson(header).object().value(QStringLiteral("alg")).toString(),
             QStringLiteral("RS256"));
    const QJsonObject claims = QJsonDocument::fromJson(payloadOf(token, 1)).object();
    // The claims name the requested user and that user's workspace, not the default account's.
    QCOMPARE(claims.value(QStringLiteral("sub")).toString(), QStringLiteral("u-3"));
    QCOMPARE(claims.value(QStringLiteral("workspace_id")).toString(), QStringLiteral("ws-2"));
    QVERIFY(!claims.value(QStringLiteral("jti")).toString().isEmpty());
    const qint64 iat = claims.value(QStringLiteral("iat")).toInteger();
    // Compared with the token's own issue time, so a slow run cannot disturb it: a token issued at
    // t expires at t + 120.
    QCOMPARE(claims.value(QStringLiteral("exp")).toInteger(), iat + 120);
    // The issue time itself is held against the real clock, with five seconds of leeway for a slow
    // machine or a second rolling over.
    QVERIFY(qAbs(iat - QDateTime::currentSecsSinceEpoch()) < 5);
}

// Refresh, app tokens and logout, as the session code drives them.
void LocalSuiteServerTest::tokenRenewalAndRevocation()
{
    LocalSuiteFixture suite;
    // Goes through a real login, because the test needs the refresh token as well as the access
    // token.
    const QJsonObject session = login(suite, QStringLiteral("demo@example.test")).dataObject();
    const QString access = session.value(QStringLiteral("access_token")).toString();
    const QString refresh = session.value(QStringLiteral("refresh_token")).toString();

    const Answer renewed
        = call(suite, "POST", QStringLiteral("/api/v1/auth/refresh"),
               QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refresh}}).toJson());
    QCOMPARE(renewed.status, 200);
    // Renewal hands out a new refresh token along with the new access token.
    QVERIFY(renewed.dataObject().value(QStringLiteral("refresh_token")).toString() != refresh);
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/accounts"), {},
                  renewed.dataObject().value(QStringLiteral("access_token")).toString())
                 .status,
             200);

    // The raw string uses the delimiter x because its text contains )" after "windows", which
    // would end a plain raw string there.
    const Answer created = call(suite, "POST", QStringLiteral("/api/v1/users/me/app-tokens"),
                                R"x({"deviceName":"RezadAzed host (windows)"})x", access);
    QCOMPARE(created.status, 201);
    const QJsonObject appToken = created.dataObject();
    QVERIFY(appToken.value(QStringLiteral("id")).toString().startsWith(QLatin1String("tok-")));
    QVERIFY(appToken.value(QStringLiteral("token")).toString().startsWith(QLatin1String("at-")));
    QCOMPARE(appToken.value(QStringLiteral("scopes")).toString(), QStringLiteral("mail"));
    // The member has to be present and null: isNull() is false for a missing one.
    QVERIFY(appToken.value(QStringLiteral("expiresAt")).isNull());
    // A name of blanks only is refused like a missing one.
    QCOMPARE(call(suite, "POST", QStringLiteral("/api/v1/users/me/app-tokens"), R"({"deviceName":"  "})",
                  access)
                 .status,
             400);

    // The same body is sent before and after the revocation, so the only thing that changes is the
    // token's state.
    const QByteArray exchangeBody = QJsonDocument(QJsonObject{{QStringLiteral("app_token"),
                                                               appToken.value(QStringLiteral("token"))}})
                                        .toJson();
    // No bearer goes with it: the app token in the body is the credential.
    const Answer exchanged = call(suite, "POST", QStringLiteral("/api/v1/auth/app-token/exchange"),
                                  exchangeBody);
    QCOMPARE(exchanged.status, 200);
    QCOMPARE(exchanged.dataObject().value(QStringLiteral("expires_in")).toInt(), 900);

    // Another user cannot revoke it; its owner can, once.
    const QString tokenPath = QStringLiteral("/api/v1/users/me/app-tokens/")
                              + appToken.value(QStringLiteral("id")).toString();
    // The answer is 404, as for an id that does not exist, so the other user learns nothing about
    // it.
    QCOMPARE(call(suite, "DELETE", tokenPath, {}, suite.accessTokenFor(QStringLiteral("other@example.test")))
                 .status,
             404);
    QCOMPARE(call(suite, "DELETE", tokenPath, {}, access).status, 204);
    // The first delete removed it, so its owner now gets a 404 too.
    QCOMPARE(call(suite, "DELETE", tokenPath, {}, access).status, 404);
    const Answer refused = call(suite, "POST", QStringLiteral("/api/v1/auth/app-token/exchange"),
                                exchangeBody);
    QCOMPARE(refused.status, 401);

    // Logout ends the bearer and the refresh token, and always answers 204.
    QCOMPARE(call(suite, "POST", QStringLiteral("/api/v1/auth/logout"),
                  QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refresh}}).toJson(), access)
                 .status,
             204);
    // The code is "unauthorized", not "token_expired": the token was ended by the logout and did
    // not run out.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, access).errorCode(),
             QStringLiteral("unauthorized"));
    QCOMPARE(call(suite, "POST", QStringLiteral("/api/v1/auth/refresh"),
                  QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refresh}}).toJson())
                 .status,
             401);
    // Neither a readable body nor a bearer is needed, so a client that has lost its session can
    // still log out.
    QCOMPARE(call(suite, "POST", QStringLiteral("/api/v1/auth/logout"), "not json").status, 204);
}

void LocalSuiteServerTest::expiredAccessTokens()
{
    LocalSuiteFixture suite;
    // Has to be issued before the control call, which expires the tokens that exist at that
    // moment; the one requested afterwards is accepted.
    const QString before = suite.accessTokenFor();
    QCOMPARE(call(suite, "POST", QStringLiteral("/__test/auth/expire-access")).status, 204);
    const Answer expired = call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, before);
    QCOMPARE(expired.status, 401);
    // This code differs from "unauthorized", which lets a client tell a token worth renewing from
    // one that is no good.
    QCOMPARE(expired.errorCode(), QStringLiteral("token_expired"));
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, suite.accessTokenFor()).status, 200);

    // Past "exp" on the server clock.
    const QString current = suite.accessTokenFor();
    // One second beyond the 900-second lifetime, given in milliseconds. Moving the clock spares
    // the test a real wait.
    suite.server().setClockOffsetMs(901 * 1000);
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, current).errorCode(),
             QStringLiteral("token_expired"));
    // With the clock back the same token works again: expiry is judged at each request and is not
    // recorded on the token.
    suite.server().setClockOffsetMs(0);
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, current).status, 200);
    // Three parts, but not a token of this server, so it is refused as unauthorized and not as
    // expired.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, QStringLiteral("a.b.c")).errorCode(),
             QStringLiteral("unauthorized"));
}

// Each row: one rule, then three identical requests; the statuses they get.
void LocalSuiteServerTest::faults_data()
{
    QTest::addColumn<QString>("ruleMethod");
    QTest::addColumn<QString>("rulePath");
    // How many requests the rule answers before it is spent; -1 in these rows means that it does
    // not run out.
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariant>("retried"); // invalid = not set
    QTest::addColumn<bool>("sendRetried");
    QTest::addColumn<QList<int>>("statuses");

    QTest::newRow("once") << "GET"
                          << "/api/v1/settings" << 1 << QVariant() << false << QList<int>{503, 200, 200};
    // An empty method matches the GET as well, and so does "*" in the next row.
    QTest::newRow("twice") << ""
                           << "/api/v1/settings" << 2 << QVariant() << false << QList<int>{503, 503, 200};
    QTest::newRow("always") << "*"
                            << "/api/v1/settings" << -1 << QVariant() << false << QList<int>{503, 503, 503};
    // The closing * makes the path a prefix: "/api/v1/set*" covers "/api/v1/settings".
    QTest::newRow("prefix") << "GET"
                            << "/api/v1/set*" << -1 << QVariant() << false << QList<int>{503, 503, 503};
    QTest::newRow("other method") << "POST"
                                  << "/api/v1/settings" << -1 << QVariant() << false
                                  << QList<int>{200, 200, 200};
    // Without a * the whole path has to be equal, so a rule for a longer path leaves this request
    // alone.
    QTest::newRow("other path") << "GET"
                                << "/api/v1/settings/x" << -1 << QVariant() << false
                                << QList<int>{200, 200, 200};
    // The rule asks for the x-auth-retried header and the request carries it. The next two rows
    // change one side each, and the rule no longer applies.
    QTest::newRow("only the replay") << "GET"
                                     << "/api/v1/settings" << -1 << QVariant(true) << true
                                     << QList<int>{503, 503, 503};
    QTest::newRow("replay not sent") << "GET"
                                     << "/api/v1/settings" << -1 << QVariant(true) << false
                                     << QList<int>{200, 200, 200};
    QTest::newRow("only first tries")
        << "GET"
        << "/api/v1/settings" << -1 << QVariant(false) << true << QList<int>{200, 200, 200};
}

// Installs one rule, sends the same request three times, and checks the answers and then the log.
void LocalSuiteServerTest::faults()
{
    QFETCH(QString, ruleMethod);
    QFETCH(QString, rulePath);
    QFETCH(int, count);
    QFETCH(QVariant, retried);
    QFETCH(bool, sendRetried);
    QFETCH(QList<int>, statuses);

    LocalSuiteFixture suite;
    FaultRule rule;
    rule.method = ruleMethod;
    rule.path = rulePath;
    rule.status = 503;
    rule.body = R"({"error":"maintenance"})";
    rule.headers = {{"retry-after", "7"}};
    rule.count = count;
    // Left unset otherwise, which makes the rule indifferent to the retry header; false would mean
    // first tries only.
    if (retried.isValid())
        rule.retried = retried.toBool();
    const int id = suite.addFault(rule);

    const QString token = suite.accessTokenFor();
    QList<QPair<QByteArray, QByteArray>> headers;
    if (sendRetried)
        headers.append(qMakePair(QByteArray("x-auth-retried"), QByteArray("true")));
    QList<int> got;
    for (int i = 0; i < 3; ++i) {
        const Answer a = call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token, headers);
        got.append(a.status);
        // Requests answered by a rule carry a request id too, so a client can report them like
        // real ones.
        QVERIFY(a.header("x-request-id").startsWith("req-"));
        if (a.status == 503) {
            QCOMPARE(a.body, QByteArray(R"({"error":"maintenance"})")); // as given, no envelope
            QCOMPARE(a.header("retry-after"), QByteArray("7"));
        }
    }
    QCOMPARE(got, statuses);
    const auto log = suite.requests();
    // Just the three calls: getting the token through the fixture leaves no entry in the log.
    QCOMPARE(log.size(), 3);
    // An entry names the rule that answered it, or 0 when the request went through to the route.
    QCOMPARE(log.first().faultId, statuses.first() == 503 ? id : 0);
    QCOMPARE(log.first().status, statuses.first());
}

void LocalSuiteServerTest::faultsOverHttp()
{
    LocalSuiteFixture suite;
    // The same kind of rule as JSON: the lower-case method still matches POST, and whenHeader
    // limits it to requests carrying that header.
    const Answer added
        = call(suite, "POST", QStringLiteral("/__test/faults"),
               R"({"method":"post","path":"/api/v1/auth/app-token/exchange","status":403,)"
               R"("body":{"error":"access_policy_denied"},"headers":{"Retry-After":"2"},"count":0,)"
               R"("whenHeader":{"x-auth-retried":"true"}})");
    QCOMPARE(added.status, 201);
    const int id = added.dataObject().value(QStringLiteral("id")).toInt();
    QVERIFY(id > 0);

    const QByteArray exchange = R"({"app_token":"at-unknown"})";
    // Without the header the rule stays out of it, and the route itself refuses the unknown token.
    QCOMPARE(call(suite, "POST", QStringLiteral("/api/v1/auth/app-token/exchange"), exchange).status, 401);
    // Two calls in a row get the rule's answer, so a count of 0 does not use it up.
    for (int i = 0; i < 2; ++i) {
        const Answer denied = call(suite, "POST", QStringLiteral("/api/v1/auth/app-token/exchange"), exchange,
                                   {}, {qMakePair(QByteArray("x-auth-retried"), QByteArray("true"))});
        QCOMPARE(denied.status, 403);
        QCOMPARE(denied.json, (QJsonObject{{"error", "access_policy_denied"}}));
        QCOMPARE(denied.header("retry-after"), QByteArray("2"));
    }
    const QJsonArray listed
        = call(suite, "GET", QStringLiteral("/__test/faults")).json.value(QStringLiteral("data")).toArray();
    QCOMPARE(listed.size(), 1);
    // Only the two answers the rule gave are counted, not the earlier request it let pass.
    QCOMPARE(listed.at(0).toObject().value(QStringLiteral("hits")).toInt(), 2);
    QCOMPARE(call(suite, "DELETE", QStringLiteral("/__test/faults/%1").arg(id)).status, 204);
    // The same request as the denied ones, header included, so the real 401 shows that the rule is
    // gone.
    QCOMPARE(call(suite, "POST", QStringLiteral("/api/v1/auth/app-token/exchange"), exchange, {},
                  {qMakePair(QByteArray("x-auth-retried"), QByteArray("true"))})
                 .status,
             401);
    // A rule without a path is refused instead of being applied to everything.
    QCOMPARE(call(suite, "POST", QStringLiteral("/__test/faults"), R"({"status":500})").errorCode(),
             QStringLiteral("invalid_body"));
}

// A delayed answer waits on a timer: other requests are answered meanwhile, and the delayed
// one comes once its delay is over, with the real answer.
void LocalSuiteServerTest::faultDelayDoesNotBlockOtherRequests()
{
    LocalSuiteFixture suite;
    const QString token = suite.accessTokenFor();
    // status 0: wait, then the real answer. A delay that outlasts the test: a server that sat
    // out the delay before anything else would answer the quick request after it, at any speed.
    FaultRule stalled;
    stalled.path = QStringLiteral("/api/v1/accounts");
    stalled.delayMs = hang_guard::kLimitMs;
    suite.addFault(stalled);
    // Uses start(), because call() would wait for the stalled answer itself.
    QNetworkReply *delayed = start(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, token);
    const Answer quick = call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token);
    QCOMPARE(quick.status, 200);
    QVERIFY2(!delayed->isFinished(), "a delayed answer held up another request");
    // This reply never reaches finish(), so the test ends and frees it here.
    delayed->abort();
    delayed->deleteLater();

    // Copies the path and the status 0 and shortens only the delay. The next accounts request has
    // to meet this rule, not the stalled one, whose wait would last to the limit in finish().
    FaultRule slow = stalled;
    slow.delayMs = 300;
    suite.addFault(slow);
    QElapsedTimer clock;
    clock.start();
    const Answer late = call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, token);
    QCOMPARE(late.status, 200);
    // For a delay of 300 ms the answer may come after 285 ms at the earliest.
    QVERIFY(clock.elapsed() >= slow.delayMs * 95 / 100); // the delay's timer is coarse: 5 % early at most
    // The body is the account list, so the rule delayed the answer without replacing it.
    QVERIFY(late.json.value(QStringLiteral("data")).isArray());
}

// A held rule keeps its request unanswered, whatever the time, while other requests are
// answered; once released, the request gets the rule's own answer at once.
void LocalSuiteServerTest::heldFaultAnswersOnceReleased_data()
{
    // The rows cover what a rule can do once released: let the route answer, answer by itself, or
    // close the connection.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("answered"); // 0 = the connection closed without an answer
    QTest::newRow("the route's answer") << 0 << false << 200;
    QTest::newRow("a refusal") << 503 << false << 503;
    QTest::newRow("a dropped connection") << 0 << true << 0;
}

// Holds a request open, shows that the server still answers others and has sent nothing for this
// one, then releases it and checks the outcome.
void LocalSuiteServerTest::heldFaultAnswersOnceReleased()
{
    QFETCH(int, status);
    QFETCH(bool, drop);
    QFETCH(int, answered);
    LocalSuiteFixture suite;
    // Shared because the rule's callback and the guard both keep it, and neither has to outlive
    // the other; atomic so that it may be read and written from different threads.
    auto held = std::make_shared<std::atomic<bool>>(true);
    // A failing check returns from the function early. The guard then still ends the hold, and it
    // does so before the fixture is destroyed, because it was declared later.
    const auto release = qScopeGuard([held] { held->store(false); });
    FaultRule rule;
    rule.path = QStringLiteral("/api/v1/accounts");
    rule.status = status;
    rule.body = status ? QByteArray(R"({"error":"maintenance"})") : QByteArray();
    rule.drop = drop;
    rule.count = -1; // a dropped request that the client sends again is dropped again
    rule.holdWhile = [held] { return held->load(); };
    suite.addFault(rule);
    const QString token = suite.accessTokenFor();

    QNetworkReply *kept = start(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, token);
    // Waits until the server has logged the request; before that, an unfinished reply would prove
    // nothing about the hold.
    QTRY_VERIFY(!suite.requests().isEmpty());
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token).status, 200);
    QVERIFY(!kept->isFinished());
    // A held request is already in the log, with status 0 until an answer is sent.
    QCOMPARE(suite.requests().first().status, 0);

    held->store(false);
    const Answer late = finish(kept);
    QCOMPARE(late.status, answered);
    // A dropped connection must appear as a network error; the status 0 alone could also come from
    // a wait that ran out.
    if (answered == 0)
        QVERIFY(late.error != QNetworkReply::NoError);
    if (status != 0)
        QCOMPARE(late.body, rule.body);
}

void LocalSuiteServerTest::renewalDelayOverlapsOtherAnswers()
{
    LocalSuiteFixture suite;
    const QString refresh = login(suite, QStringLiteral("demo@example.test"))
                                .dataObject()
                                .value(QStringLiteral("refresh_token"))
                                .toString();
    // The same body serves both renewals below, so the second also shows that the aborted one did
    // not use up the token.
    const QByteArray renewal = QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refresh}}).toJson();
    // A renewal that outlasts the test: the two calls below are answered while it waits, at
    // any speed, unless it holds them up. The token is read once the delay is over: the
    // renewal dropped here uses nothing up.
    suite.server().auth().setRenewalDelayMs(hang_guard::kLimitMs);
    // Issued and then expired, to recreate the moment at which a client renews: its other calls
    // still carry the old token.
    const QString stale = suite.accessTokenFor();
    suite.server().auth().expireAccessTokens();
    QNetworkReply *waiting = start(suite, "POST", QStringLiteral("/api/v1/auth/refresh"), renewal);
    // A 401 is what matters here: the server answers, if only to refuse, while the renewal is
    // still waiting.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, stale).status, 401);
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, stale).status, 401);
    QVERIFY(!waiting->isFinished());
    waiting->abort();
    waiting->deleteLater();

    // A renewal's delay is waited out, then the renewed token works.
    constexpr int kRenewalDelayMs = 300;
    // Set before the request, as the earlier delay would otherwise apply again and outlast the
    // wait in call().
    suite.server().auth().setRenewalDelayMs(kRenewalDelayMs);
    QElapsedTimer clock;
    clock.start();
    const Answer renewed = call(suite, "POST", QStringLiteral("/api/v1/auth/refresh"), renewal);
    QCOMPARE(renewed.status, 200);
    QVERIFY(clock.elapsed() >= kRenewalDelayMs * 95 / 100); // the delay's timer is coarse: 5 % early at most
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {},
                  renewed.dataObject().value(QStringLiteral("access_token")).toString())
                 .status,
             200);
}

// Checks that the log keeps requests as sent, escapes and member order included, first on the
// server object and then through the control route.
void LocalSuiteServerTest::requestLogKeepsRawRequest()
{
    LocalSuiteFixture suite;
    const QString token = suite.accessTokenFor();
    // "zeta" stands before "alpha" on purpose: QJsonObject sorts its keys, so a body parsed and
    // written again would come out in another order.
    const QByteArray body = R"({"settings":{"zeta":"1","alpha":"2"}})";
    // The query mixes an escaped plus, a plain plus and a name without a value; decoding and
    // encoding it again could change any of them.
    call(suite, "PUT", QStringLiteral("/api/v1/settings?x=a%2Bb+c&y"), body, token,
         {{"X-Dozozadove-Client", "rezadazed/0.1.0 (windows)"}});
    call(suite, "POST", QStringLiteral("/__test/auth/mfa"), R"({"on":false})"); // control calls are not logged
    call(suite, "GET", QStringLiteral("/api/v1/accounts/a%2Fb"), {}, token);

    const auto log = suite.requests();
    QCOMPARE(log.size(), 2);
    const LoggedRequest &put = log.at(0);
    QCOMPARE(put.method, QStringLiteral("PUT"));
    QCOMPARE(put.path, QStringLiteral("/api/v1/settings"));
    QCOMPARE(put.query, QStringLiteral("x=a%2Bb+c&y"));
    QCOMPARE(put.body, body); // member order as sent
    // Looked up in lower case although it was sent with capitals.
    QCOMPARE(put.header("x-dozozadove-client"), QByteArray("rezadazed/0.1.0 (windows)"));
    QCOMPARE(put.header("authorization"), "Bearer " + token.toLatin1());
    QCOMPARE(put.status, 200);
    // The escaped slash stays escaped in the logged path. Decoding happens for the routing only,
    // where it remains part of one segment.
    QCOMPARE(log.at(1).path, QStringLiteral("/api/v1/accounts/a%2Fb"));
    QCOMPARE(log.at(1).status, 405); // the path is known (DELETE), the method is not
    // Numbers grow with the order of the requests, so entries can be put in sequence.
    QVERIFY(log.at(1).seq > put.seq);

    // The filter ignores case: "put" finds the PUT, and the GET is left out.
    const Answer listed = call(suite, "GET", QStringLiteral("/__test/requests?method=put"));
    const QJsonArray entries = listed.json.value(QStringLiteral("data")).toArray();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("body")).toString(), QString::fromUtf8(body));
    // In the JSON form the headers are one object with lower-case names.
    QCOMPARE(entries.at(0)
                 .toObject()
                 .value(QStringLiteral("headers"))
                 .toObject()
                 .value(QStringLiteral("x-dozozadove-client"))
                 .toString(),
             QStringLiteral("rezadazed/0.1.0 (windows)"));
    suite.clearRequests();
    QVERIFY(suite.requests().isEmpty());
}

void LocalSuiteServerTest::routingDecodesSegmentsAndPrefersLiterals()
{
    LocalSuiteFixture suite;
    LocalSuiteServer &server = suite.server();
    // Registered before the literal route it overlaps with, so the test shows that a literal
    // segment wins whatever the order of registration.
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/things/{id}"), [](Request &r) {
        return Response::data(QJsonObject{{QStringLiteral("id"), r.param(QStringLiteral("id"))},
                                          {QStringLiteral("q"), r.queryOr(QStringLiteral("q"))}});
    });
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/things/search"), [](Request &) {
        return Response::data(QJsonObject{{QStringLiteral("search"), true}});
    });
    // Public access: the call to it below carries no token.
    server.route(
        QStringLiteral("GET"), QStringLiteral("/open/{id}"),
        [](Request &r) { return Response::data(r.param(QStringLiteral("id"))); }, Access::Public);
    const QString token = suite.accessTokenFor();

    QVERIFY(call(suite, "GET", QStringLiteral("/api/v1/things/search"), {}, token)
                .dataObject()
                .value(QStringLiteral("search"))
                .toBool());
    // In the path %2F becomes a slash inside the segment and + stays a plus, giving "a/b c+d". In
    // the query + is a space and %2B a plus, giving "c++ x".
    const QJsonObject decoded
        = call(suite, "GET", QStringLiteral("/api/v1/things/a%2Fb%20c+d?q=c%2B%2B+x"), {}, token).dataObject();
    QCOMPARE(decoded.value(QStringLiteral("id")).toString(), QStringLiteral("a/b c+d"));
    QCOMPARE(decoded.value(QStringLiteral("q")).toString(), QStringLiteral("c++ x"));
    // The "data" member is a bare string here, so it is read directly and not through
    // dataObject().
    QCOMPARE(call(suite, "GET", QStringLiteral("/open/%C3%A9t%C3%A9"))
                 .json.value(QStringLiteral("data"))
                 .toString(),
             QStringLiteral("été"));
}

// Each row gives a raw path and query, the decoded segments, the value of "q" (empty when absent)
// and whether "flag" counts as set.
void LocalSuiteServerTest::requestDecoding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("q");
    QTest::addColumn<bool>("flag");

    QTest::newRow("plain") << "/api/v1/x"
                           << "q=abc&flag=true" << QStringList{"api", "v1", "x"} << "abc" << true;
    // The path is split before it is decoded, so "b%2Fc" remains one segment. The flag is read
    // without regard to case.
    QTest::newRow("encoded slash stays in segment") << "/a/b%2Fc"
                                                    << "flag=TRUE" << QStringList{"a", "b/c"} << "" << true;
    // The same character means two things: "a+b" keeps its plus in the path and becomes "a b" in
    // the query. "yes" does not count as true.
    QTest::newRow("plus in path is a plus") << "/a+b/%2B"
                                            << "q=a+b&flag=yes" << QStringList{"a+b", "+"} << "a b" << false;
    // A flag that is named without a value is not set.
    QTest::newRow("encoded plus in query") << "/a"
                                           << "q=c%2B%2B&flag" << QStringList{"a"} << "c++" << false;
    QTest::newRow("utf-8") << "/%C3%A9"
                           << "q=%C3%A9t%C3%A9" << QStringList{QStringLiteral("é")} << QStringLiteral("été")
                           << false;
}

void LocalSuiteServerTest::requestDecoding()
{
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QStringList, segments);
    QFETCH(QString, q);
    QFETCH(bool, flag);

    // Parses without a server or a connection, so a failure here lies in the decoding itself.
    Request request;
    request.setTarget(path, query);
    QCOMPARE(request.segments, segments);
    QCOMPARE(request.queryOr(QStringLiteral("q")), q);
    QCOMPARE(request.queryFlag(QStringLiteral("flag")), flag);

    // A second call replaces the target, so the same object can be used for the numeric checks.
    request.setTarget(QStringLiteral("/a"), QStringLiteral("size=9000&limit=abc"));
    // 9000 is brought down to the upper limit of 500 instead of being refused; the second argument
    // is only the default for an absent value.
    QCOMPARE(request.querySize(QStringLiteral("size"), 50), 500);
    QCOMPARE(request.querySize(QStringLiteral("absent"), 50), 50);
    try {
        // Has to throw for "abc"; if it returned, the next line would fail the test.
        request.queryInteger(QStringLiteral("limit"));
        QFAIL("an unparseable number was accepted");
    } catch (const HttpError &e) {
        // The exception already holds the answer to send, so its error code can be checked without
        // going through HTTP.
        QCOMPARE(e.response().errorBody->value(QStringLiteral("error")).toString(),
                 QStringLiteral("invalid_query"));
    }
}

void LocalSuiteServerTest::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // empty = unreadable

    QTest::newRow("millis Z") << "2026-03-01T08:09:10.123Z"
                              << "2026-03-01T08:09:10.123Z";
    QTest::newRow("no fraction") << "2026-03-01T08:09:10Z"
                                 << "2026-03-01T08:09:10.000Z";
    // Digits beyond milliseconds are cut off: .123456 becomes .123.
    QTest::newRow("micros") << "2026-03-01T08:09:10.123456Z"
                            << "2026-03-01T08:09:10.123Z";
    // The fraction .5 is half a second, written as .500, and the two hours of offset are taken
    // off.
    QTest::newRow("offset") << "2026-03-01T10:09:10.5+02:00"
                            << "2026-03-01T08:09:10.500Z";
    // An offset without a colon. West of UTC the time is added: 23:00 plus 1:30 passes midnight
    // and, 2026 not being a leap year, lands on the first of March.
    QTest::newRow("negative offset") << "2026-02-28T23:00:00-0130"
                                     << "2026-03-01T00:30:00.000Z";
    QTest::newRow("no zone is UTC") << "2026-03-01T08:09:10"
                                    << "2026-03-01T08:09:10.000Z";
    QTest::newRow("not a date") << "yesterday"
                                << "";
    // A day without a time is not an instant and is refused, not taken as midnight.
    QTest::newRow("day only") << "2026-03-01"
                              << "";
    // Refused as well, not carried over into March.
    QTest::newRow("impossible day") << "2026-02-30T08:00:00Z"
                                    << "";
}

void LocalSuiteServerTest::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const auto parsed = parseInstant(text);
    // An unreadable text must give no value at all; rows with an empty second column expect that.
    QCOMPARE(parsed.has_value(), !written.isEmpty());
    if (parsed)
        QCOMPARE(instantText(*parsed), written);
}

void LocalSuiteServerTest::accountsAndSettings()
{
    LocalSuiteFixture suite;
    const QString demo = suite.accessTokenFor();
    const QJsonArray accounts = call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, demo)
                                    .json.value(QStringLiteral("data"))
                                    .toArray();
    QCOMPARE(accounts.size(), 7); // acc-1 and the six external demo mailboxes
    // The first entry is the user's default account, so position counts here.
    const QJsonObject account = accounts.at(0).toObject();
    QCOMPARE(account.value(QStringLiteral("id")).toString(), QStringLiteral("acc-1"));
    QCOMPARE(account.value(QStringLiteral("transportType")).toString(), QStringLiteral("INTERNAL"));
    QVERIFY(account.value(QStringLiteral("isDefault")).toBool());
    // The quota has to arrive as a JSON number, not as text.
    QVERIFY(account.value(QStringLiteral("quotaBytes")).isDouble());
    QStringList types;
    for (const QJsonValue &folder : account.value(QStringLiteral("folders")).toArray())
        types.append(folder.toObject().value(QStringLiteral("type")).toString());
    // Compares the order too, not just which folders exist.
    QCOMPARE(types, (QStringList{"INBOX", "DRAFTS", "SENT", "ARCHIVE", "SPAM", "TRASH"}));

    // Settings merge per user; the answer is the whole stored map.
    call(suite, "PUT", QStringLiteral("/api/v1/settings"), R"({"settings":{"themeMode":"dark"}})", demo);
    // Sends only the second setting; the answer must also hold the first, stored by the call
    // before.
    const Answer merged = call(suite, "PUT", QStringLiteral("/api/v1/settings"),
                               R"({"settings":{"density":"compact"}})", demo);
    QCOMPARE(merged.dataObject(), (QJsonObject{{"themeMode", "dark"}, {"density", "compact"}}));
    const QString other = suite.accessTokenFor(QStringLiteral("other@example.test"));
    // Another user's settings are still empty, so the two writes stayed with the first user.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, other).dataObject(), QJsonObject());
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, other)
                 .json.value(QStringLiteral("data"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("id"))
                 .toString(),
             QStringLiteral("acc-o1"));
}

// Reads the release manifest without a token, replaces it through the control, and removes the
// replacement again.
void LocalSuiteServerTest::releaseManifest()
{
    LocalSuiteFixture suite;
    const QString path = QStringLiteral("/dozozadove-releases/desktop/rezadazed/releases.json");
    const Answer byDefault = call(suite, "GET", path);
    QCOMPARE(byDefault.status, 200);
    // Announces the version of this very build, so by default a client finds nothing newer.
    QCOMPARE(byDefault.json.value(QStringLiteral("version")).toString(), QStringLiteral(RZ_BUILD_VERSION));
    // The manifest is served as a plain document, outside the "data" envelope of the API answers.
    QVERIFY(!byDefault.json.contains(QStringLiteral("data")));
    QVERIFY(
        byDefault.json.value(QStringLiteral("windows")).toObject().value(QStringLiteral("msixUrl")).isString());

    QCOMPARE(call(suite, "PUT", QStringLiteral("/__test/release-manifest"), R"({"version":9})").status, 204);
    // Compared as bytes: the replacement is served as it was given, even though its version is a
    // number here.
    QCOMPARE(call(suite, "GET", path).body, QByteArray(R"({"version":9})"));
    QCOMPARE(call(suite, "DELETE", QStringLiteral("/__test/release-manifest")).status, 204);
    QCOMPARE(call(suite, "GET", path).json.value(QStringLiteral("version")).toString(),
             QStringLiteral(RZ_BUILD_VERSION));
}

void LocalSuiteServerTest::resetRestoresSeed()
{
    LocalSuiteFixture suite;
    const QString token = suite.accessTokenFor();
    call(suite, "PUT", QStringLiteral("/api/v1/settings"), R"({"settings":{"themeMode":"dark"}})", token);
    // A rule that does not run out: if it survived the reset, the settings calls at the end would
    // get its 500.
    FaultRule rule;
    rule.path = QStringLiteral("/api/v1/settings");
    rule.status = 500;
    rule.count = -1;
    suite.addFault(rule);
    suite.server().auth().setPolicyDenial(QStringLiteral("access_policy_denied"));

    QCOMPARE(call(suite, "POST", QStringLiteral("/__test/reset"), "{}").status, 204);
    // The reset call itself leaves no entry either.
    QVERIFY(suite.requests().isEmpty());
    QVERIFY(suite.server().faults().isEmpty());
    QVERIFY(suite.server().auth().policyDenial().isEmpty());
    // Tokens went with the data; the seeded users came back.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token).status, 401);
    // Needs a newly issued token, since the reset ended the old one. The empty map it reads shows
    // that the stored theme is gone too.
    const Answer settings = call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, suite.accessTokenFor());
    QCOMPARE(settings.status, 200);
    QCOMPARE(settings.dataObject(), QJsonObject());
    QCOMPARE(login(suite, QStringLiteral("demo@example.test")).status, 200);
}

void LocalSuiteServerTest::serversOfOneProcessStartFromTheSameRows_data()
{
    QTest::addColumn<QString>("seed");
    for (const char *seed : {"demo", "minimal", "suggestions", "empty"})
        QTest::newRow(seed) << QString::fromLatin1(seed);
}

// A test's server (a private database) may start from the rows another server of the process
// was seeded with: it holds what a fresh seed gives, and a reset or a changed row of one
// server never reaches the next.
void LocalSuiteServerTest::serversOfOneProcessStartFromTheSameRows()
{
    QFETCH(QString, seed);
    // What each table holds, by its first column (ids), and the id counters.
    const auto rowsOf = [](LocalSuiteServer &server) {
        // A table's name maps to the sorted first column of its rows. For the counters the value
        // is added as well, since the name alone would not show that a counter had moved.
        QMap<QString, QStringList> rows;
        QStringList tables = server.db().tables();
        // Added by hand so that the counters are compared in any case; the map holds one entry per
        // name, so a repeated name would do no harm.
        tables << QStringLiteral("counters");
        for (const QString &table : std::as_const(tables)) {
            QStringList ids;
            // SQL cannot bind a table name as a parameter, so it is put into the text; the names
            // come from the server's own list.
            QSqlQuery query = server.db().exec(QStringLiteral("SELECT * FROM %1").arg(table));
            while (query.next())
                ids << query.value(0).toString()
                           + (table == QLatin1String("counters")
                                  ? QLatin1Char('=') + query.value(1).toString()
                                  : QString());
            // The query asks for no order, so sorting is what makes two servers comparable.
            ids.sort();
            rows.insert(table, ids);
        }
        return rows;
    };
    // Declared before the server that uses it, so the database file is closed before the directory
    // is removed.
    QTemporaryDir dir;
    Options onDisk;
    onDisk.seed = seed;
    // A database in a new file serves as the reference; the servers after it take the path the
    // test is about.
    onDisk.databasePath = dir.filePath(QStringLiteral("fresh.sqlite"));
    LocalSuiteServer fresh(onDisk);
    const auto expected = rowsOf(fresh);
    // Guards against a comparison of two empty results, which would succeed without showing
    // anything.
    if (seed == QLatin1String("demo"))
        QVERIFY(expected.value(QStringLiteral("messages")).size() > 100);

    Options inMemory;
    inMemory.seed = seed;
    {
        LocalSuiteServer first(inMemory);
        QCOMPARE(rowsOf(first), expected);
        // Changes both a row and a counter, then lets the server go; neither change may show up in
        // the second one.
        first.db().exec(QStringLiteral("DELETE FROM users"));
        first.db().nextValue(QStringLiteral("id:u"));
    }
    LocalSuiteServer second(inMemory);
    QCOMPARE(rowsOf(second), expected);
    // A counter the seed does not have: a reset that only rewrote the known ones would leave it
    // behind.
    second.db().exec(QStringLiteral("INSERT INTO counters (name, value) VALUES ('extra', 1)"));
    second.reset(seed);
    QCOMPARE(rowsOf(second), expected);
}

void LocalSuiteServerTest::stopRefusesConnections()
{
    LocalSuiteFixture suite;
    const QString token = suite.accessTokenFor();
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token).status,
             200); // leaves a kept-alive connection
    suite.stop();
    const Answer refused = call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token);
    QCOMPARE(refused.status, 0);
    // Which error comes depends on whether the client tries a new connection or the kept-alive one
    // is closed under it, so both are accepted.
    QVERIFY(refused.error == QNetworkReply::ConnectionRefusedError
            || refused.error == QNetworkReply::RemoteHostClosedError);
    QVERIFY(suite.server().resumeListening());
    // The old token still works at the same origin: stopping closes the listener but keeps the
    // server's data.
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token).status, 200);

    // Over HTTP: the control answers first, then the listener closes for a while.
    QCOMPARE(call(suite, "POST", QStringLiteral("/__test/listener"), R"({"state":"stopped","forMs":300})")
                 .status,
             204);
    // Polls, because the listener closes only after the control's own answer has been sent.
    QTRY_VERIFY(!suite.server().isListening());
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token).status, 0);
    // Nothing in the test reopens it: the server does so by itself once the 300 ms are over.
    QTRY_VERIFY(suite.server().isListening());
    QCOMPARE(call(suite, "GET", QStringLiteral("/api/v1/settings"), {}, token).status, 200);
}

// Upgrades reach the realtime module (which owns "/ws/mail"); a route's gate can refuse them.
void LocalSuiteServerTest::webSocketUpgrade()
{
    LocalSuiteFixture suite;
    LocalSuiteServer &server = suite.server();
    bool refuse = true;
    // A gate refuses an upgrade by returning a response; returning nullopt lets it go on.
    server.webSocketRoute(QStringLiteral("/ws/probe"), [&refuse](const Request &) -> std::optional<Response> {
        if (refuse)
            return Response::error(503, QStringLiteral("unavailable"), QStringLiteral("Refused"));
        return std::nullopt;
    });
    QString wsOrigin = suite.origin().toString();
    wsOrigin.replace(QLatin1String("http:"), QLatin1String("ws:"));

    QWebSocket client;
    QSignalSpy connected(&client, &QWebSocket::connected);
    client.open(QUrl(wsOrigin + QStringLiteral("/ws/mail")));
    QVERIFY(connected.wait(hang_guard::kLimitMs));
    // A completed upgrade is logged with 101, the status that switches protocols.
    QCOMPARE(suite.requests().last().status, 101);

    QWebSocket refused;
    // The refused socket never connects; the test takes its disconnected signal as the end of the
    // attempt.
    QSignalSpy refusedDone(&refused, &QWebSocket::disconnected);
    refused.open(QUrl(wsOrigin + QStringLiteral("/ws/probe")));
    QVERIFY(refusedDone.wait(hang_guard::kLimitMs));
    // The gate's own status reaches the log, which separates its refusal from a failed connection.
    QCOMPARE(suite.requests().last().status, 503);
    client.close();
}

// How a CONNECT with a dead bearer is answered, as the test controls set it: the server's own
// ERROR, one in other words or without words, or a close without a frame; a reset, or the
// words control without "message", gives the server's own answer back.
void LocalSuiteServerTest::bearerRefusalAnswers_data()
{
    QTest::addColumn<QStringList>("controls"); // path, then its JSON body, for each call
    QTest::addColumn<QString>("answer");       // the ERROR's message header, "(none)", or "(closed)"

    const QString words = QStringLiteral("/__test/realtime/refusal-message");
    const QString close = QStringLiteral("/__test/realtime/close-on-refusal");
    QTest::newRow("own words") << QStringList() << "invalid_token";
    // The controls are listed flat, a path followed by its body, and the test takes them two at a
    // time.
    QTest::newRow("other words") << QStringList{words, R"({"message":"Access refused"})"} << "Access refused";
    // A null message removes the words, whereas a body without the member, as in the next row,
    // restores the server's own.
    QTest::newRow("no words") << QStringList{words, R"({"message":null})"} << "(none)";
    QTest::newRow("own words again") << QStringList{words, R"({"message":"401"})", words, "{}"}
                                     << "invalid_token";
    QTest::newRow("closed") << QStringList{close, R"({"on":true})"} << "(closed)";
    // Sets both controls and then resets, so a reset that missed either one would change the
    // outcome.
    QTest::newRow("reset") << QStringList{words,
                                          R"({"message":null})",
                                          close,
                                          R"({"on":true})",
                                          QStringLiteral("/__test/reset"),
                                          "{}"}
                           << "invalid_token";
}

void LocalSuiteServerTest::bearerRefusalAnswers()
{
    QFETCH(QStringList, controls);
    QFETCH(QString, answer);
    LocalSuiteFixture suite;
    // Steps through the pairs; the i + 1 bound keeps a path without a body from being read past
    // the end.
    for (qsizetype i = 0; i + 1 < controls.size(); i += 2)
        QCOMPARE(call(suite, "POST", controls[i], controls[i + 1].toUtf8()).status, 204);

    QString wsOrigin = suite.origin().toString();
    wsOrigin.replace(QLatin1String("http:"), QLatin1String("ws:"));
    QWebSocket client;
    QStringList received;
    connect(&client, &QWebSocket::textMessageReceived, this,
            [&received](const QString &text) { received << text; });
    QSignalSpy closed(&client, &QWebSocket::disconnected);
    // The frame can only be sent once the socket is open, so it goes out from the connected
    // signal.
    connect(&client, &QWebSocket::connected, this, [&client] {
        client.sendTextMessage(
            QStringLiteral("CONNECT\naccept-version:1.2\nAuthorization:Bearer not.a.token\n\n") + QChar(0));
    });
    client.open(QUrl(wsOrigin + QStringLiteral("/ws/mail")));
    // The connection ends in every row, refusal frame or not, so the close is the point at which
    // the received list is complete.
    QVERIFY(closed.wait(hang_guard::kLimitMs));

    if (answer == QLatin1String("(closed)")) {
        QVERIFY(received.isEmpty());
        return;
    }
    // Exactly one frame: the refusal is not preceded by a CONNECTED.
    QCOMPARE(received.size(), 1);
    const QStringList lines = received.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("ERROR"));
    // Picks the header by its line start. In the row without words the list must be empty, which
    // means that the header is absent and not merely blank.
    const QStringList messages = lines.filter(QRegularExpression(QStringLiteral("^message:")));
    QCOMPARE(messages, answer == QLatin1String("(none)") ? QStringList()
                                                         : QStringList{QStringLiteral("message:") + answer});
}

RZ_TEST_CLASS(LocalSuiteServerTest)
#include "local_suite_server_test.moc"

void LocalSuiteServerTest::depositAnnouncesTheNewMessage()
{
    LocalSuiteFixture suite;
    QList<QPair<QString, QJsonObject>> events;
    // Connected before the deposit, as the event is emitted while the request is being handled and
    // would otherwise be missed.
    connect(&suite.server(), &LocalSuiteServer::userEvent, this,
            [&](const QString &user, const QJsonObject &event) {
                events.append({user, event});
            });
    // Gives only the account and the sender, so a subject is not needed for a deposit to be
    // accepted.
    const Answer answer = call(suite, "POST", QStringLiteral("/__test/deposit"),
                               R"({"accountId":"acc-1","fromAddress":"anne@example.org"})");
    QCOMPARE(answer.status, 201);
    QCOMPARE(events.size(), 1);
    // The event is addressed to the user who owns acc-1, not to the sender.
    QCOMPARE(events[0].first, QStringLiteral("u-1"));
    QCOMPARE(events[0].second.value(QStringLiteral("eventType")).toString(),
             QStringLiteral("v1.mail.deposited"));
    QCOMPARE(events[0].second.value(QStringLiteral("fromAddress")).toString(),
             QStringLiteral("anne@example.org"));
    QCOMPARE(call(suite, "POST", QStringLiteral("/__test/deposit"), R"({"accountId":"nope"})").status, 404);
}
