/*
 * Drives the HTTP client against a local test server and checks both sides: what the caller gets
 * back and what the server logged. A test adds rules that script the server's answers, runs a
 * request coroutine to its end, then reads the log. Rules for one path are used in the order they
 * were added, which is how a 401 or a dropped connection can be followed by a good answer.
 * Interceptors sit between caller and network; the ones here record or alter the flow, or replay a
 * refused request through a second client. Each test gets a new server, so neither rules nor log
 * carry over.
 */
#include "kit/http/cancel_token.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"
#include "kit/http/url_path.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace std::chrono_literals;
using kit::HttpClient;
using kit::HttpError;
using kit::HttpErrorType;
using kit::HttpRequest;
using kit::HttpResponse;
using localsuite::FaultRule;

// Lets the query list be a column type in the data tables. The macro has to stand outside any
// namespace and before the first use of the type with addColumn or QFETCH.
Q_DECLARE_METATYPE(kit::QueryParams)

namespace {

// Builds a rule that serves one request unless count says otherwise. Tests pass 2 when two
// requests must meet the same answer, and -1 when the rule has to last however many requests come.
FaultRule answer(const QString &path, int status, QByteArray body = {},
                 QList<QPair<QByteArray, QByteArray>> headers = {}, int count = 1)
{
    FaultRule rule;
    rule.path = path;
    rule.status = status;
    rule.body = std::move(body);
    rule.headers = std::move(headers);
    rule.count = count;
    return rule;
}

// Runs the task to its end and turns a thrown HttpError into a value. The result is an optional,
// so tests check that it holds an error before they read from it. The task is taken by value and
// used up; callers that keep one in a variable have to move it in.
std::optional<HttpError> failureOf(QCoro::Task<HttpResponse> task)
{
    return outcomeOf(std::move(task)).errorAs<HttpError>();
}

// Records what the chain did, and acts as scripted.
class ScriptedInterceptor : public kit::HttpInterceptor {
public:
    // An unset script means the step is passed on unchanged. The request script is a plain
    // function, while the error script returns a task, so it can await or throw from inside a
    // coroutine.
    std::function<kit::RequestStep(HttpRequest)> onRequestScript;
    std::function<QCoro::Task<kit::ErrorStep>(HttpError)> onErrorScript;
    // Both counters go up before the script runs, so a call whose script throws is still counted.
    int requests = 0;
    int errors = 0;

    QCoro::Task<kit::RequestStep> onRequest(HttpRequest request) override
    {
        ++requests;
        // Calling an empty std::function throws, hence the test before the call. A step made from
        // a request lets the chain go on; a script can return one made from a response to end it
        // there.
        if (onRequestScript)
            co_return onRequestScript(std::move(request));
        co_return kit::RequestStep(std::move(request));
    }
    QCoro::Task<kit::ErrorStep> onError(HttpError error) override
    {
        ++errors;
        if (onErrorScript)
            co_return co_await onErrorScript(std::move(error));
        co_return kit::ErrorStep(std::move(error));
    }
};

// The shape of the renewal layer: on a 401 it awaits something, then replays the request
// once through a bare client, marked and with a new bearer.
class ReplayOn401 : public kit::HttpInterceptor {
public:
    // The replay client is a separate one, given without interceptors by the tests. A replay
    // therefore does not pass through this hook again.
    explicit ReplayOn401(std::shared_ptr<HttpClient> replay) : replay_(std::move(replay)) {}

    QCoro::Task<kit::ErrorStep> onError(HttpError error) override
    {
        // Errors other than a 401 go on untouched, and so does a 401 for a request that already
        // carries the mark. The mark limits a request to one renewal even if its error reaches
        // such a hook a second time.
        if (error.statusCode() != 401
            || error.request().headers.value(QStringLiteral("x-auth-retried")) == QStringLiteral("true"))
            co_return kit::ErrorStep(std::move(error));
        QTimer renewal;
        renewal.setSingleShot(true);
        // A real wait of 20 ms makes the hook suspend and return to the event loop, so the chain
        // is tried with an error step that does not finish at once.
        renewal.start(20ms);
        co_await renewal; // stands for the renewal request
        // The failed request is copied with everything the first client put into it, headers
        // included. That lets a replay client with no base address and no headers of its own send
        // it. The old bearer is replaced by set, and the original request stays unmarked.
        HttpRequest copy = error.request();
        copy.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer renewed"));
        copy.headers.set(QStringLiteral("x-auth-retried"), QStringLiteral("true"));
        // A failed replay becomes the result of this hook, so the caller sees the second error in
        // place of the first 401. Exceptions of other types pass through.
        try {
            co_return kit::ErrorStep(co_await replay_->fetch(copy));
        } catch (const HttpError &second) {
            co_return kit::ErrorStep(second);
        }
    }

private:
    std::shared_ptr<HttpClient> replay_;
};

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private:
    // QtTest calls init before and cleanup after each test function, and again for each row of a
    // data table. Every row therefore starts with no rules and an empty log.
    std::unique_ptr<LocalSuiteFixture> suite;

    // Gives a new client on each call, so interceptors and time-outs set on one do not reach
    // another. A test that needs them for several requests has to keep the pointer.
    std::shared_ptr<HttpClient> client()
    {
        return std::make_shared<HttpClient>(suite->origin(),
                                            kit::HttpHeaders{{QStringLiteral("X-Dozozadove-Client"),
                                                              QStringLiteral("rezadazed/1.2.3 (windows)")}});
    }

private Q_SLOTS:
    void init() { suite = std::make_unique<LocalSuiteFixture>(); }
    void cleanup() { suite.reset(); }

    void resolvesPathsAndQueries_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<kit::QueryParams>("query");
        QTest::addColumn<QString>("expected");

        const kit::QueryParams none;
        QTest::newRow("plain") << "http://h:1"
                               << "/api/v1/x" << none << "http://h:1/api/v1/x";
        QTest::newRow("base with slash") << "http://h:1/"
                                         << "/api/v1/x" << none << "http://h:1/api/v1/x";
        // The base path is treated as a folder: root plus x gives /root/x. Ordinary relative URL
        // resolution would replace the last segment and give /x.
        QTest::newRow("relative path") << "http://h:1/root"
                                       << "x" << none << "http://h:1/root/x";
        QTest::newRow("absolute path wins") << "http://h:1"
                                            << "https://other/x" << none << "https://other/x";
        QTest::newRow("own query kept")
            << "http://h:1"
            << "/a/source?download=true" << none << "http://h:1/a/source?download=true";
        // The path already has a question mark, so the added pair is joined with an ampersand.
        QTest::newRow("own query then pairs")
            << "http://h:1"
            << "/a?download=true" << kit::QueryParams{{"q", "x"}} << "http://h:1/a?download=true&q=x";
        // Pairs are form-encoded: a plus becomes %2B so that it is not read as a space, and the
        // space itself becomes a plus. The é goes out as its two UTF-8 bytes, while the tilde
        // stays as it is.
        QTest::newRow("form encoding")
            << "http://h:1"
            << "/s" << kit::QueryParams{{"q", "c++ & more"}, {"a", "x=y/z?"}, {"e", "é~"}}
            << "http://h:1/s?q=c%2B%2B+%26+more&a=x%3Dy%2Fz%3F&e=%C3%A9~";
        // The key z comes twice and stands on both sides of a. Sorting the pairs or holding them
        // in a map with single keys would break this row.
        QTest::newRow("order kept") << "http://h:1"
                                    << "/s" << kit::QueryParams{{"z", "1"}, {"a", "2"}, {"z", "3"}}
                                    << "http://h:1/s?z=1&a=2&z=3";
        // Decoding %2F here would turn one segment into two, and a decoded %3F would begin a
        // query. Encoding again would give %252F.
        QTest::newRow("encoded id kept") << "http://h:1"
                                         << "/m/a%2Fb%3F/x" << none << "http://h:1/m/a%2Fb%3F/x";
    }
    void resolvesPathsAndQueries()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(kit::QueryParams, query);
        QFETCH(QString, expected);
        // The braces matter: with round brackets this line would declare a function named http.
        // The result is compared in encoded form because a readable form of a URL may hide the
        // difference between an escape and its character.
        HttpClient http{QUrl(base)};
        QCOMPARE(QString::fromUtf8(http.resolve(path, query).toEncoded()), expected);
    }

    void sameOriginComparesSchemeHostAndPort_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // A port left out counts as the default of the scheme, so http with port 80 and http
        // without a port match. Path and query play no part.
        QTest::newRow("same") << "http://127.0.0.1:80/a"
                              << "http://127.0.0.1/b?x" << true;
        QTest::newRow("host case") << "https://API.example/a"
                                   << "https://api.example:443" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8080/a"
                                    << "http://127.0.0.1:8081/a" << false;
        QTest::newRow("other scheme") << "http://h/a"
                                      << "https://h/a" << false;
        // Hosts are compared as written, without looking up addresses: both names usually mean the
        // same machine, yet they are two origins. The redirect test below depends on this.
        QTest::newRow("other host") << "http://127.0.0.1/a"
                                    << "http://localhost/a" << false;
        // An empty URL has no scheme or host to compare, so the answer is false.
        QTest::newRow("no host") << ""
                                 << "http://h/a" << false;
    }
    void sameOriginComparesSchemeHostAndPort()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(kit::sameOrigin(QUrl(a), QUrl(b)), same);
    }

    // What reaches the server is exactly what the client encoded: ids as one segment each,
    // query pairs in order, "+" as %2B and a space as "+".
    void sendsPathSegmentsAndQueryByteForByte_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("wire");
        QTest::newRow("ordinary") << "acc-1"
                                  << "acc-1";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        // Left as they are, the question mark would begin the query and the hash the fragment, and
        // the rest of the id would drop out of the path.
        QTest::newRow("question and hash") << "a?b#c"
                                           << "a%3Fb%23c";
        // A bare percent sign would be read as the start of an escape, so it has to be encoded
        // itself.
        QTest::newRow("percent") << "50%"
                                 << "50%25";
        // In a path a space is %20, not the plus used in a query. The test sends both kinds in one
        // request: "a b+c" as the id and "c++ x" as the query value, which becomes c%2B%2B+x.
        QTest::newRow("space and plus") << "a b+c"
                                        << "a%20b%2Bc";
        QTest::newRow("unicode") << "é"
                                 << "%C3%A9";
    }
    void sendsPathSegmentsAndQueryByteForByte()
    {
        QFETCH(QString, id);
        QFETCH(QString, wire);
        // The wildcard takes any id, so a wrongly encoded one still gets an answer and shows up in
        // the comparison with the log instead of as a failed request.
        suite->addFault(answer(QStringLiteral("/api/v1/things/*"), 200, R"({"data":{}})"));
        auto http = client();
        const QString path = QStringLiteral("/api/v1/things/") + kit::encodePathSegment(id)
                             + QStringLiteral("/sub");
        QCoro::waitFor(http->get(path, {{QStringLiteral("q"), QStringLiteral("c++ x")},
                                        {QStringLiteral("size"), QStringLiteral("50")}}));
        const auto log = suite->requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].path, QStringLiteral("/api/v1/things/") + wire + QStringLiteral("/sub"));
        QCOMPARE(log[0].query, QStringLiteral("q=c%2B%2B+x&size=50"));
    }

    void refusesIdsThatCannotBeOneSegment()
    {
        // An empty id would leave two slashes in a row, and one or two dots are path steps that
        // URL handling removes, so the request would go to another path. Three dots have no such
        // meaning and pass.
        for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kit::encodePathSegment(id));
        QCOMPARE(kit::encodePathSegment(QStringLiteral("...")), QStringLiteral("..."));
        QCOMPARE(kit::encodePathSegment(QStringLiteral("a~b")), QStringLiteral("a~b"));
    }

    void sendsDefaultHeadersAndLetsTheRequestWin()
    {
        suite->addFault(answer(QStringLiteral("/api/v1/h"), 200, "{}", {}, 2));
        auto http = client();
        // The client and the request set the same header in different letter case. The request's
        // value has to replace the client's for that one call only: the second request, which sets
        // nothing, gets "client" again.
        http->setHeader(QStringLiteral("X-Extra"), QStringLiteral("client"));
        HttpRequest request;
        request.path = QStringLiteral("/api/v1/h");
        request.headers.set(QStringLiteral("x-extra"), QStringLiteral("request"));
        QCoro::waitFor(http->fetch(request));
        // Added after the first request, so the first must go out without a bearer and the second
        // with one.
        http->addInterceptor(kit::StaticHeaderInterceptor::bearer(QStringLiteral("tok")));
        QCoro::waitFor(http->get(QStringLiteral("/api/v1/h")));

        const auto log = suite->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].header("x-dozozadove-client"), QByteArray("rezadazed/1.2.3 (windows)"));
        QCOMPARE(log[0].header("x-extra"), QByteArray("request"));
        QVERIFY(!log[0].hasHeader("authorization"));
        QCOMPARE(log[1].header("x-extra"), QByteArray("client"));
        QCOMPARE(log[1].header("authorization"), QByteArray("Bearer tok"));
    }

    void decodesSuccessBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonValue>("data");
        // The whole JSON value is kept, including the outer "data" object; taking that apart is
        // left to the caller.
        QTest::newRow("object") << QByteArray(R"({"data":{"a":1}})")
                                << QJsonValue(QJsonObject{{"data", QJsonObject{{"a", 1}}}});
        QTest::newRow("list") << QByteArray("[1,2]") << QJsonValue(QJsonArray{1, 2});
        QTest::newRow("scalar") << QByteArray("42") << QJsonValue(42);
        // An empty body is not an error; it reads as JSON null.
        QTest::newRow("empty") << QByteArray() << QJsonValue(QJsonValue::Null);
        QTest::newRow("not json") << QByteArray("hello, world") << QJsonValue(QStringLiteral("hello, world"));
        // The body has to be one JSON value from start to end. This one begins with a valid
        // number, yet it must come back as the text "1,2", neither as 1 nor as a list. The rows
        // with an object and something after it hold the same rule.
        QTest::newRow("two values") << QByteArray("1,2") << QJsonValue(QStringLiteral("1,2"));
        QTest::newRow("quoted text") << QByteArray(R"("ok")") << QJsonValue(QStringLiteral("ok"));
        QTest::newRow("object then a list") << QByteArray("{} []") << QJsonValue(QStringLiteral("{} []"));
        QTest::newRow("object then junk")
            << QByteArray(R"({"a":1} x)") << QJsonValue(QStringLiteral(R"({"a":1} x)"));
        // Large answers are read off the window's thread: the same reading, whatever the size.
        QJsonArray many;
        // Written compactly the 40000 entries come to about 549 kB, and the text row below to 9 *
        // 40000 = 360000 bytes. The pair covers both outcomes, JSON and plain text, at a large
        // size.
        for (int i = 0; i < 40000; ++i)
            many.append(QStringLiteral("entry-%1").arg(i));
        QTest::newRow("large list") << QJsonDocument(many).toJson(QJsonDocument::Compact) << QJsonValue(many);
        const QByteArray text = QByteArray("not json ").repeated(40000);
        QTest::newRow("large text") << text << QJsonValue(QString::fromLatin1(text));
    }
    void decodesSuccessBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, data);
        suite->addFault(answer(QStringLiteral("/api/v1/b"), 200, body));
        const HttpResponse response = QCoro::waitFor(client()->get(QStringLiteral("/api/v1/b")));
        QCOMPARE(response.statusCode, 200);
        // The raw bytes are kept beside the decoded value, unchanged even when they are not JSON.
        QCOMPARE(response.body, body);
        QCOMPARE(response.data, data);
    }

    void failsWithTheAnswerOnANon2xxStatus()
    {
        suite->addFault(
            answer(QStringLiteral("/api/v1/e"), 429, R"({"error":"slow_down"})", {{"retry-after", "3"}}));
        auto error = failureOf(
            client()->get(QStringLiteral("/api/v1/e"), {{QStringLiteral("a"), QStringLiteral("b")}}));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::badResponse);
        QCOMPARE(error->statusCode(), 429);
        QVERIFY(error->response());
        QCOMPARE(error->response()->data.toObject().value("error").toString(), QStringLiteral("slow_down"));
        // Found although the server sent the name in lower case. The request id checked next is
        // not in the rule; the server adds it by itself.
        QCOMPARE(error->response()->headers.value(QStringLiteral("Retry-After")), QStringLiteral("3"));
        QVERIFY(error->response()->headers.value(QStringLiteral("x-request-id")).has_value());
        QCOMPARE(error->request().method, QByteArray("GET"));
        QCOMPARE(error->request().path, QStringLiteral("/api/v1/e"));
        // The error carries the request as it was resolved, with the query pairs already in its
        // URL, while path still holds what the caller asked for.
        QCOMPARE(error->request().url.query(), QStringLiteral("a=b"));

        // An error body that is not JSON is decoded by the same rule as a good one: it becomes a
        // string, and the failure is still reported with its response.
        suite->addFault(answer(QStringLiteral("/api/v1/t"), 502, "Bad gateway"));
        error = failureOf(client()->get(QStringLiteral("/api/v1/t")));
        QVERIFY(error);
        QCOMPARE(error->response()->data, QJsonValue(QStringLiteral("Bad gateway")));
    }

    void aStoppedServerIsAConnectionError()
    {
        // The server is gone before the client is made, so no connection can be opened. With no
        // answer to report, the error holds no response.
        suite->stop();
        const auto error = failureOf(client()->get(QStringLiteral("/api/v1/x")));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::connectionError);
        QVERIFY(!error->response());
    }

    // The server closes the connection after reading the request, before any answer. Qt
    // sends such a request again on a fresh connection by itself; only a request that is
    // safe to repeat may go twice, the others fail as a lost connection after one sending.
    void aDroppedConnectionResendsOnlyWhatIsSafeToRepeat_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withIdempotencyKey");
        QTest::addColumn<bool>("asForm");   // the body goes as the one file of a multipart form
        QTest::addColumn<bool>("fromDisk"); // ... read from a file while the request goes out
        QTest::addColumn<int>("sendings");
        const QByteArray json(R"({"name":"x"})");
        // Larger than what the network layer reads at once, so a re-send must go back to the start.
        QByteArray big(300 * 1024 + 7, '\0');
        // The alphabet repeats through all 307207 bytes, so a second sending that went on from
        // where the first one stopped would differ in length or content from the original.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char('a' + i % 26);
        QTest::newRow("POST creating something")
            << QByteArray("POST") << json << false << false << false << 1;
        QTest::newRow("POST without body")
            << QByteArray("POST") << QByteArray() << false << false << false << 1;
        QTest::newRow("POST of a form")
            << QByteArray("POST") << QByteArray("From: a@b\r\n\r\nhi") << false << true << false << 1;
        QTest::newRow("POST of a file streamed from disk")
            << QByteArray("POST") << big << false << true << true << 1;
        QTest::newRow("PATCH") << QByteArray("PATCH") << json << false << false << false << 1;
        // With the key a server can recognise the second sending as the same operation, so a POST
        // may go twice. The same request without the key, in the first row, may not.
        QTest::newRow("POST with an idempotency key")
            << QByteArray("POST") << json << true << false << false << 2;
        QTest::newRow("POST of a streamed file with an idempotency key")
            << QByteArray("POST") << big << true << true << true << 2;
        // By the meaning of PUT, doing it twice leaves the same state as doing it once, so it
        // needs no key.
        QTest::newRow("PUT") << QByteArray("PUT") << json << false << false << false << 2;
        QTest::newRow("PUT of a file streamed from disk")
            << QByteArray("PUT") << big << false << true << true << 2;
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << false << false << false << 2;
    }
    void aDroppedConnectionResendsOnlyWhatIsSafeToRepeat()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, withIdempotencyKey);
        QFETCH(bool, asForm);
        QFETCH(bool, fromDisk);
        QFETCH(int, sendings);
        const QString path = QStringLiteral("/api/v1/things");
        // The first sending meets this rule and loses its connection. Any later one meets the rule
        // added next and gets a 201, so a repeated request is seen both in the number of sendings
        // and in the outcome.
        FaultRule drop = answer(path, 0, {}, {}, 1);
        drop.drop = true;
        suite->addFault(drop);
        suite->addFault(answer(path, 201, R"({"data":{"id":"t-1"}})", {}, -1));

        HttpRequest request;
        request.method = method;
        request.path = path;
        // Declared outside the branch because the directory and its file are removed when it is
        // destroyed; the file has to exist until the last sending is over.
        QTemporaryDir dir;
        if (asForm) {
            request.multipart = kit::MultipartForm{
                {{QStringLiteral("file"), body, QStringLiteral("m.eml"), QStringLiteral("message/rfc822")}}};
            if (fromDisk) {
                // The file object ends with this block, which flushes and closes it before the
                // request reads it. Clearing the part's bytes then leaves the disk as the only
                // source of the content.
                QFile file(dir.filePath(QStringLiteral("m.eml")));
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(body) == body.size());
                request.multipart->parts[0].bytes.clear();
                request.multipart->parts[0].sourceFile = file.fileName();
            }
        } else {
            request.body = body;
            if (!body.isEmpty())
                request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        }
        if (withIdempotencyKey)
            request.headers.set(QStringLiteral("Idempotency-Key"), QStringLiteral("k-1"));
        auto outcome = outcomeOf(client()->fetch(request));

        int seen = 0;
        // The dropped sending is in the log as well, so each sending is checked for a full body. A
        // form wraps the file in boundaries and part headers, so there the content only has to be
        // contained.
        for (const auto &r : suite->requests())
            if (r.path == path) {
                ++seen;
                QCOMPARE(r.method, QString::fromLatin1(method));
                QVERIFY(asForm ? r.body.contains(body) : r.body == body);
            }
        QCOMPARE(seen, sendings);
        // One sending must end as a lost connection with no response. Two must end with the 201 of
        // the second rule, and the caller sees nothing of the first failure.
        if (sendings == 1) {
            const auto error = outcome.errorAs<HttpError>();
            QVERIFY(error);
            QCOMPARE(error->type(), HttpErrorType::connectionError);
            QVERIFY(!error->response());
        } else {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->statusCode, 201);
        }
    }

    void aSlowAnswerIsAReceiveTimeoutNotACancel()
    {
        // The answer is held until the client has given up, however slow the machine: only the
        // client's own time-out can end the call.
        auto held = std::make_shared<std::atomic<bool>>(true);
        FaultRule slow;
        slow.path = QStringLiteral("/api/v1/slow");
        slow.holdWhile = [held] { return held->load(); };
        suite->addFault(slow);
        auto http = client();
        // Set on the client, this limit holds for each request that does not bring its own.
        http->setReceiveTimeout(200ms);
        const auto error = failureOf(http->get(QStringLiteral("/api/v1/slow")));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::receiveTimeout);
        const auto asked = suite->requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().status, 0); // still unanswered when the client gave up
        held->store(false);

        // A per-request time-out overrides the client's: the answer comes at least 400 ms after
        // the request, past the client's 200 ms. The request's own limit is the usual 30 s, which
        // only a hang outlasts.
        suite->reset();
        FaultRule late = answer(QStringLiteral("/api/v1/slow"), 200, "{}");
        late.delayMs = 400;
        suite->addFault(late);
        HttpRequest request;
        request.path = QStringLiteral("/api/v1/slow");
        request.receiveTimeout = HttpClient::kDefaultReceiveTimeout;
        const HttpResponse ok = QCoro::waitFor(http->fetch(request));
        QCOMPARE(ok.statusCode, 200);
    }

    void aCancelIsACancel()
    {
        // The answer waits until the call has ended.
        FaultRule slow = answer(QStringLiteral("/api/v1/slow"), 200, "{}");
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // A failing check returns from the function at once; the guard opens the hold in that case
        // too, so the server is not left waiting.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite->addFault(slow);
        auto token = std::make_shared<kit::CancelToken>();
        HttpRequest request;
        request.path = QStringLiteral("/api/v1/slow");
        request.cancelToken = token;
        // The cancel comes from the event loop while failureOf is waiting. The token is both the
        // timer's context object and held by the lambda, so it lives until the call.
        QTimer::singleShot(100ms, token.get(), [token] { token->cancel(); });
        auto error = failureOf(client()->fetch(request));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::cancelled);
        held->store(false);

        // Already cancelled: nothing is sent.
        suite->clearRequests();
        // The same request goes to a new client. The token stays cancelled after its first use, so
        // the state lies in the token and not in the client that saw the cancel.
        error = failureOf(client()->fetch(request));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::cancelled);
        QCOMPARE(suite->requests().size(), 0);
    }

    // The client goes away while a request is on its way (its session closed): the call ends
    // as cancelled. Its reply, deleted unfinished with the client, never says it finished; a
    // call waiting for that alone never ended, and its frame and its callers' were lost.
    void aClientGoneMidRequestEndsTheCall()
    {
        // The answer waits until the call has ended.
        FaultRule slow = answer(QStringLiteral("/api/v1/slow"), 200, "{}");
        const auto held = std::make_shared<std::atomic<bool>>(true);
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite->addFault(slow);
        auto http = client();
        // A QCoro task starts running when it is made, so the request goes out without being
        // awaited. Waiting for it in the log makes sure the client is destroyed in the middle of
        // the call and not before it.
        QCoro::Task<HttpResponse> call = http->get(QStringLiteral("/api/v1/slow"));
        QTRY_COMPARE(suite->requests().size(), 1);
        // Drops the test's only pointer to the client while the task is still open.
        http.reset();
        // Polls with a limit before the task is handed on. Waiting on the task directly would hang
        // the test if the call did not end.
        QTRY_VERIFY_WITH_TIMEOUT(call.isReady(), hang_guard::kLimitMs);
        const auto error = failureOf(std::move(call));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::cancelled);
    }

    void requestHooksCanChangeOrResolve()
    {
        suite->addFault(answer(QStringLiteral("/api/v1/r"), 200, "{}", {}, -1));
        auto http = client();
        auto first = std::make_shared<ScriptedInterceptor>();
        auto second = std::make_shared<ScriptedInterceptor>();
        first->onRequestScript = [](HttpRequest r) {
            r.headers.set(QStringLiteral("x-step"), QStringLiteral("1"));
            return kit::RequestStep(std::move(r));
        };
        QUrl seenBase;
        // The second hook adds to what the first one left, so "12" on the wire shows that request
        // hooks run in the order they were added. It also finds the base address already filled
        // in.
        second->onRequestScript = [&seenBase](HttpRequest r) {
            seenBase = r.baseUrl;
            r.headers.set(QStringLiteral("x-step"),
                          r.headers.value(QStringLiteral("x-step")).value() + QStringLiteral("2"));
            return kit::RequestStep(std::move(r));
        };
        http->addInterceptor(first);
        http->addInterceptor(second);
        QCoro::waitFor(http->get(QStringLiteral("/api/v1/r")));
        QCOMPARE(suite->requests().value(0).header("x-step"), QByteArray("12"));
        QCOMPARE(seenBase, suite->origin());

        // The first hook answers by itself: nothing is sent, the second hook never runs.
        first->onRequestScript = [](HttpRequest) {
            HttpResponse r;
            r.statusCode = 200;
            r.data = QJsonObject{{"cached", true}};
            return kit::RequestStep(r);
        };
        suite->clearRequests();
        const HttpResponse cached = QCoro::waitFor(http->get(QStringLiteral("/api/v1/r")));
        QCOMPARE(cached.data.toObject().value("cached"), QJsonValue(true));
        QCOMPARE(suite->requests().size(), 0);
        QCOMPARE(second->requests, 1);
    }

    void anErrorHookCanAwaitThenResolveWithAReplay()
    {
        FaultRule unauthorized = answer(QStringLiteral("/api/v1/p"), 401, R"({"error":"token_expired"})");
        unauthorized.retried = false;
        suite->addFault(unauthorized);
        suite->addFault(answer(QStringLiteral("/api/v1/p"), 200, R"({"data":{"ok":true}})"));

        auto http = client();
        auto logger = std::make_shared<ScriptedInterceptor>();
        http->addInterceptor(kit::StaticHeaderInterceptor::bearer(QStringLiteral("old")));
        http->addInterceptor(logger);
        // The logger stands before the replay hook, so it sees the first 401. The replay goes
        // through another client and its result does not come back past the logger, which leaves
        // the count at 1.
        http->addInterceptor(std::make_shared<ReplayOn401>(std::make_shared<HttpClient>()));

        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/api/v1/p");
        request.body = R"({"b":1})";
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        const HttpResponse response = QCoro::waitFor(http->fetch(request));
        QCOMPARE(response.data.toObject().value("data").toObject().value("ok"), QJsonValue(true));
        QCOMPARE(logger->errors, 1);

        const auto log = suite->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].header("authorization"), QByteArray("Bearer old"));
        QVERIFY(!log[0].hasHeader("x-auth-retried"));
        QCOMPARE(log[1].method, QStringLiteral("POST"));
        QCOMPARE(log[1].path, log[0].path);
        QCOMPARE(log[1].body, QByteArray(R"({"b":1})"));
        QCOMPARE(log[1].header("authorization"), QByteArray("Bearer renewed"));
        QCOMPARE(log[1].header("x-auth-retried"), QByteArray("true"));
        // The replayed copy keeps the client header although the replay client has none.
        QCOMPARE(log[1].header("x-dozozadove-client"), QByteArray("rezadazed/1.2.3 (windows)"));

        // A second 401 on the replay reaches the caller.
        suite->reset();
        // Serves the 401 twice, once for the request and once for its replay. The request object
        // can be used again because the hook marks a copy; had the mark stuck to it, the first 401
        // would pass straight through and the log would hold one request, not two.
        suite->addFault(answer(QStringLiteral("/api/v1/p"), 401, R"({"error":"unauthorized"})", {}, 2));
        const auto error = failureOf(http->fetch(request));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 401);
        QCOMPARE(error->request().headers.value(QStringLiteral("x-auth-retried")), QStringLiteral("true"));
        QCOMPARE(suite->requests().size(), 2);
    }

    // The renewal replay builds the body again: the file is read anew from its start, not from
    // where the refused sending left it, whether it is a form's part or the whole body.
    void aReplayAfter401SendsAStreamedFileWhole_data()
    {
        QTest::addColumn<bool>("asForm");
        QTest::newRow("form part") << true;
        QTest::newRow("raw body") << false;
    }
    void aReplayAfter401SendsAStreamedFileWhole()
    {
        QFETCH(bool, asForm);
        const QString path = QStringLiteral("/api/v1/m-1/attachments");
        FaultRule unauthorized = answer(path, 401, R"({"error":"token_expired"})");
        unauthorized.retried = false;
        suite->addFault(unauthorized);
        suite->addFault(answer(path, 201, R"({"data":{"id":"a-1"}})"));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("big.bin")));
        // 524291 bytes with a pattern that repeats only every 251 bytes: 0, 7, 14 and so on, with
        // 1 at index 36 because 252 % 251 = 1. A body that starts in the wrong place or has a gap
        // does not match.
        QByteArray content(512 * 1024 + 3, '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 % 251);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        // Closing writes out what is still buffered; without it the request could read a file that
        // is too short.
        file.close();

        auto http = client();
        http->addInterceptor(std::make_shared<ReplayOn401>(std::make_shared<HttpClient>()));
        HttpRequest request;
        request.method = "POST";
        request.path = path;
        if (asForm) {
            kit::MultipartPart part;
            part.name = QStringLiteral("file");
            part.fileName = QStringLiteral("big.bin");
            // Only the file name is given and the part's bytes stay empty, so each sending has to
            // open and read the file itself.
            part.sourceFile = file.fileName();
            request.multipart = kit::MultipartForm{{part}};
        } else {
            request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
            request.bodyFile = file.fileName();
        }
        const HttpResponse response = QCoro::waitFor(http->fetch(request));
        QCOMPARE(response.statusCode, 201);

        const auto log = suite->requests();
        QCOMPARE(log.size(), 2);
        // The refused sending must be whole too, not just the replay. The length header has to
        // match the bytes received: 524291 for the raw body, and more for the form because of its
        // boundaries and part headers.
        for (const auto &r : log) {
            if (asForm)
                QVERIFY(r.body.contains(content));
            else
                QCOMPARE(r.body, content);
            QCOMPARE(r.header("content-length").toLongLong(), r.body.size());
        }
        QCOMPARE(log[1].header("x-auth-retried"), QByteArray("true"));
    }

    void anErrorHookThatThrowsSkipsTheRest()
    {
        suite->addFault(answer(QStringLiteral("/api/v1/x"), 500, "{}"));
        auto http = client();
        auto thrower = std::make_shared<ScriptedInterceptor>();
        auto after = std::make_shared<ScriptedInterceptor>();
        // The co_return after the throw is not reached, but it makes the lambda a coroutine.
        // Without it the exception would leave the call itself instead of being stored in the task
        // and raised where the task is awaited.
        thrower->onErrorScript = [](HttpError e) -> QCoro::Task<kit::ErrorStep> {
            throw HttpError(HttpErrorType::other, e.request(), e.response(), QStringLiteral("replaced"));
            co_return kit::ErrorStep(std::move(e));
        };
        http->addInterceptor(thrower);
        http->addInterceptor(after);
        const auto error = failureOf(http->get(QStringLiteral("/api/v1/x")));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("replaced"));
        // The error thrown by the first hook replaces the 500 for the caller, and the hooks behind
        // it are not asked.
        QCOMPARE(after->errors, 0);
    }

    void aBearerNeverFollowsARedirectToAnotherOrigin()
    {
        const QString port = QString::number(suite->origin().port());
        // The same server and port under another host name count as another origin, yet a request
        // sent there still shows up in this suite's log. That is what makes a followed redirect
        // visible.
        const QByteArray elsewhere = "http://localhost:" + port.toLatin1() + "/api/v1/target";
        suite->addFault(answer(QStringLiteral("/api/v1/target"), 200, "{}", {}, -1));
        suite->addFault(answer(QStringLiteral("/api/v1/moved"), 302, {}, {{"location", elsewhere}}, -1));
        auto http = client();
        // (Under load the network layer may send a GET twice; count where requests went.)
        auto reachedTarget = [this] {
            int n = 0;
            for (const auto &r : suite->requests())
                n += r.path == QLatin1String("/api/v1/target") ? 1 : 0;
            return n;
        };

        // Without a bearer the redirect is followed.
        const HttpResponse followed = QCoro::waitFor(http->get(QStringLiteral("/api/v1/moved")));
        QCOMPARE(followed.statusCode, 200);
        QVERIFY(reachedTarget() > 0);

        // With one it is refused before anything reaches the other origin.
        suite->clearRequests();
        // From here on the same client sends a bearer. Clearing the log keeps the rules, so the
        // redirect is offered again as before. The refused redirect comes back as a bad response
        // with its own status, 302, and the target is not reached.
        http->addInterceptor(kit::StaticHeaderInterceptor::bearer(QStringLiteral("secret")));
        const auto error = failureOf(http->get(QStringLiteral("/api/v1/moved")));
        QVERIFY(error);
        QCOMPARE(error->type(), HttpErrorType::badResponse);
        QCOMPARE(error->statusCode(), 302);
        QCOMPARE(reachedTarget(), 0);

        // A redirect within the origin is followed with the bearer.
        suite->clearRequests();
        // The location is a bare path, so it stays within the origin of the request that was
        // redirected.
        suite->addFault(answer(QStringLiteral("/api/v1/here"), 302, {}, {{"location", "/api/v1/target"}}, -1));
        QCOMPARE(QCoro::waitFor(http->get(QStringLiteral("/api/v1/here"))).statusCode, 200);
        QVERIFY(reachedTarget() > 0);
    }
};

RZ_TEST_CLASS(HttpClientTest)
#include "http_client_test.moc"
