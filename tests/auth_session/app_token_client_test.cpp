/*
 * Checks how AppTokenClient turns HTTP answers into a value or a typed error when app tokens are
 * exchanged, created and revoked. Requests go to a local suite: a fault rule replaces its answer
 * for a path, and its request log shows what the client sent. The exchange sorts answers into four
 * outcomes, while create and revoke let HTTP errors through as kit::HttpError. outcomeOf holds
 * either the value or the exception, so a test can inspect both without a try block. Rules have to
 * be added before the call they are meant to answer.
 */
#include "auth_session/app_token_client.h"
#include "auth_session/app_token_exchange_unavailable_exception.h"
#include "auth_session/app_token_policy_denied_exception.h"
#include "auth_session/app_token_rejected_exception.h"
#include "kit/http/static_header_interceptor.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

using localsuite::FaultRule;

namespace {

const QString kExchange = QStringLiteral("/api/v1/auth/app-token/exchange");

// Builds a rule that picks its request by path and leaves the method at its default. Without a
// body argument the answer is empty.
FaultRule answer(const QString &path, int status, QByteArray body = {})
{
    FaultRule rule;
    rule.path = path;
    rule.status = status;
    rule.body = std::move(body);
    return rule;
}

// The results an exchange can have; the data rows name one, and the switch in the test picks the
// matching checks.
enum class Outcome { token, rejected, unavailable, denied };

} // namespace

// Lets Outcome be a QtTest data column. The macro has to stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(std::optional<int>)

class AppTokenClientTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalSuiteFixture> suite;

    // A client without interceptors, so it adds no Authorization header of its own. A test that
    // needs a signed-in user adds the bearer interceptor itself.
    std::shared_ptr<kit::HttpClient> bareClient()
    {
        return std::make_shared<kit::HttpClient>(suite->origin());
    }

private Q_SLOTS:
    // QtTest calls this before every data row as well, so the request log starts empty and index 0
    // is the row's first request.
    void init() { suite = std::make_unique<LocalSuiteFixture>(); }
    void cleanup() { suite.reset(); }

    void exchangeNamesEachOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("detail"); // the token, the denial's code and message, or the status

        // With a token in both places the one inside data wins: "in", not "out".
        QTest::newRow("token inside data")
            << 200
            << QByteArray(
                   R"({"data":{"access_token":"in","token_type":"Bearer","expires_in":900},"access_token":"out"})")
            << Outcome::token << "in";
        QTest::newRow("token at the top")
            << 200 << QByteArray(R"({"access_token":"top"})") << Outcome::token << "top";
        // An array under data counts as no data at all, so the token at the top is used.
        QTest::newRow("data not an object")
            << 200 << QByteArray(R"({"data":[],"access_token":"top"})") << Outcome::token << "top";
        // An empty body gives an error without a status, although the answer was 200; the two rows
        // after it have a JSON body and keep the 200.
        QTest::newRow("empty success") << 200 << QByteArray() << Outcome::unavailable << "none";
        QTest::newRow("success without token")
            << 200 << QByteArray(R"({"data":{"token_type":"Bearer"}})") << Outcome::unavailable << "200";
        // A number is not converted to text, so this counts as a missing token.
        QTest::newRow("token not text")
            << 200 << QByteArray(R"({"access_token":5})") << Outcome::unavailable << "200";
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"unauthorized"})") << Outcome::rejected << "";
        QTest::newRow("403 policy, no message")
            << 403 << QByteArray(R"({"error":"mfa_enrollment_required"})") << Outcome::denied
            << "mfa_enrollment_required|Echange App Token refuse par la politique d'acces";
        QTest::newRow("403 policy with message")
            << 403 << QByteArray(R"({"error":"access_policy_denied","message":"Reseau refuse"})")
            << Outcome::denied << "access_policy_denied|Reseau refuse";
        // A message of the wrong type is treated like an absent one and the default text takes its
        // place.
        QTest::newRow("403 policy, message not text")
            << 403 << QByteArray(R"({"error":"access_policy_denied","message":3})") << Outcome::denied
            << "access_policy_denied|Echange App Token refuse par la politique d'acces";
        // A 403 alone is not a denial. The error code decides, and "forbidden" is not one of the
        // policy codes.
        QTest::newRow("403 other error")
            << 403 << QByteArray(R"({"error":"forbidden"})") << Outcome::unavailable << "403";
        // Unlike the token, the denial code is read at the top level only, so the same code inside
        // data leaves a plain 403.
        QTest::newRow("403 policy only in data")
            << 403 << QByteArray(R"({"data":{"error":"access_policy_denied"}})") << Outcome::unavailable
            << "403";
        QTest::newRow("429") << 429 << QByteArray("{}") << Outcome::unavailable << "429";
        // The body is not JSON, and the error still carries the status 500.
        QTest::newRow("500") << 500 << QByteArray("oops") << Outcome::unavailable << "500";
    }
    void exchangeNamesEachOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, detail);
        suite->addFault(answer(kExchange, status, body));
        AppTokenClient client(bareClient());
        const auto result = outcomeOf(client.exchange(QStringLiteral("at-secret")));

        // value(0) gives an empty request if nothing was logged, so the comparisons fail instead
        // of reading past the end.
        const auto request = suite->requests().value(0);
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.body, QByteArray(R"({"app_token":"at-secret"})"));
        // The app token travels in the body alone; the client must not turn it into a header as
        // well.
        QVERIFY(!request.hasHeader("authorization"));

        switch (outcome) {
        case Outcome::token:
            QVERIFY(result.ok());
            QCOMPARE(result.value->accessToken, detail);
            break;
        case Outcome::rejected: {
            // QVERIFY leaves the test when the error has another type, so e is not used while
            // empty. The other error cases rely on the same order.
            const auto e = result.errorAs<AppTokenRejectedException>();
            QVERIFY(e);
            QCOMPARE(e->toString(),
                     QStringLiteral("AppTokenRejectedException: App Token refuse par identity-service"));
            break;
        }
        case Outcome::unavailable: {
            const auto e = result.errorAs<AppTokenExchangeUnavailableException>();
            QVERIFY(e);
            // "none" stands for an error without a status; other details are numbers, so "429" is
            // compared as 429.
            QCOMPARE(e->status(),
                     detail == QLatin1String("none") ? std::nullopt : std::optional<int>(detail.toInt()));
            QCOMPARE(e->message(), QStringLiteral("Echange App Token momentanement indisponible"));
            break;
        }
        case Outcome::denied: {
            const auto e = result.errorAs<AppTokenPolicyDeniedException>();
            QVERIFY(e);
            // Splits the detail at the bar: "access_policy_denied|Reseau refuse" gives the code
            // before it and the message after it. The second call takes everything from field 1
            // on, so a further bar would stay in the message.
            QCOMPARE(e->error(), detail.section(QLatin1Char('|'), 0, 0));
            QCOMPARE(e->message(), detail.section(QLatin1Char('|'), 1));
            // A denial must also be an AuthFlowException, so code that handles the general type
            // receives it too.
            QVERIFY(result.errorAs<AuthFlowException>());
            break;
        }
        }
    }

    void exchangeWithoutServerIsUnavailableWithoutStatus()
    {
        // The suite is stopped before the call, so no HTTP answer arrives and the error has no
        // status to report.
        suite->stop();
        AppTokenClient client(std::make_shared<kit::HttpClient>(suite->origin()));
        const auto result = outcomeOf(client.exchange(QStringLiteral("at-x")));
        const auto e = result.errorAs<AppTokenExchangeUnavailableException>();
        QVERIFY(e);
        QCOMPARE(e->status(), std::optional<int>());
    }

    void createAndRevokeOnTheRealRoutes()
    {
        auto http = bareClient();
        // These calls reach the suite's own routes instead of a fault rule, so they need a valid
        // access token. The client is given the same http object.
        http->addInterceptor(kit::StaticHeaderInterceptor::bearer(suite->accessTokenFor()));
        AppTokenClient client(http);
        const auto created = outcomeOf(client.create(QStringLiteral("RezadAzed PC-1 (windows)")));
        QVERIFY(created.ok());
        QVERIFY(created.value->id.startsWith(QStringLiteral("tok-")));
        QVERIFY(created.value->token.startsWith(QStringLiteral("at-")));
        // The raw string uses the delimiter j because the text contains a closing bracket followed
        // by a quote, which would end a plain raw string early.
        QCOMPARE(suite->requests().value(0).body,
                 QByteArray(R"j({"deviceName":"RezadAzed PC-1 (windows)"})j"));

        // Revoking takes the id, not the token. Create and revoke send one request each, which is
        // why the log is read at 0, 1 and 2.
        QVERIFY(outcomeOf(client.revoke(created.value->id)).ok());
        QCOMPARE(suite->requests().value(1).method, QStringLiteral("DELETE"));
        QCOMPARE(suite->requests().value(1).path,
                 QStringLiteral("/api/v1/users/me/app-tokens/") + created.value->id);

        // An unknown id is the server's 404, passed through; the id travels as one segment.
        const auto missing = outcomeOf(client.revoke(QStringLiteral("tok/../9")));
        QCOMPARE(missing.errorAs<kit::HttpError>()->statusCode(), 404);
        // Both slashes become %2F and the dots stay as they are. Unescaped, the two dots could be
        // resolved as a step up the path, and the request would go to another route.
        QCOMPARE(suite->requests().value(2).path, QStringLiteral("/api/v1/users/me/app-tokens/tok%2F..%2F9"));
    }

    void createRefusesAnIncompleteAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // Neither an unreadable createdAt nor a null expiresAt makes the answer incomplete; the
        // id, the device name and the token do count.
        QTest::newRow("complete") << QByteArray(
            R"({"data":{"id":"tok-1","deviceName":"d","token":"at-1","scopes":"mail","createdAt":"garbage","expiresAt":null}})")
                                  << true;
        QTest::newRow("top level") << QByteArray(R"({"id":"tok-1","deviceName":"d","token":"at-1"})") << true;
        // The device name is required although the caller already knows it.
        QTest::newRow("no deviceName") << QByteArray(R"({"data":{"id":"tok-1","token":"at-1"}})") << false;
        QTest::newRow("id not text") << QByteArray(R"({"data":{"id":1,"deviceName":"d","token":"at-1"}})")
                                     << false;
        QTest::newRow("numeric dates") << QByteArray(
            R"({"data":{"id":"tok-1","deviceName":"d","token":"at-1","createdAt":1765700000,"expiresAt":1797236000}})")
                                       << true;
        // Dates may have any of these shapes, and null scopes are accepted like absent ones.
        QTest::newRow("dates of other shapes") << QByteArray(
            R"({"data":{"id":"tok-1","deviceName":"d","token":"at-1","createdAt":{"at":"2026-12-14T10:00:00Z"},"expiresAt":[],"scopes":null}})")
                                               << true;
        // Scopes are stricter than the dates: an array is refused.
        QTest::newRow("scopes not text")
            << QByteArray(R"({"data":{"id":"tok-1","deviceName":"d","token":"at-1","scopes":[]}})") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void createRefusesAnIncompleteAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        // The status is 201 in all rows, so the body alone decides between success and refusal.
        suite->addFault(answer(QStringLiteral("/api/v1/users/me/app-tokens"), 201, body));
        AppTokenClient client(bareClient());
        const auto result = outcomeOf(client.create(QStringLiteral("d")));
        QCOMPARE(result.ok(), ok);
        if (ok) {
            QCOMPARE(result.value->id, QStringLiteral("tok-1"));
            QCOMPARE(result.value->token, QStringLiteral("at-1"));
        } else {
            // The HTTP call itself succeeded, so the refusal is an AuthFlowException and not an
            // HttpError.
            QVERIFY(result.errorAs<AuthFlowException>());
        }
    }

    void createAndRevokeLetTransportErrorsThrough()
    {
        // The same kind of JSON error body that the exchange examines is left alone here, and the
        // caller gets the bare status.
        suite->addFault(
            answer(QStringLiteral("/api/v1/users/me/app-tokens"), 400, R"({"error":"invalid_body"})"));
        AppTokenClient client(bareClient());
        // An empty device name is still sent; the 400 comes from the server's answer and not from
        // a check in the client.
        QCOMPARE(outcomeOf(client.create(QString())).errorAs<kit::HttpError>()->statusCode(), 400);
        // This path has the id at its end, so the revoke must get 410 and not the 400 set for the
        // shorter path.
        suite->addFault(answer(QStringLiteral("/api/v1/users/me/app-tokens/tok-1"), 410));
        QCOMPARE(outcomeOf(client.revoke(QStringLiteral("tok-1"))).errorAs<kit::HttpError>()->statusCode(),
                 410);
    }
};

RZ_TEST_CLASS(AppTokenClientTest)
#include "app_token_client_test.moc"
