/*
 * Drives the mail API client against an in-process server and compares both sides: what the caller
 * gets back and what the server logged. A test usually plants a canned answer for a path, makes
 * the call, then reads the request log. The early tests need no request and pin down how the
 * response envelope is unpacked and how ids are placed in paths. File transfers are checked on
 * disk as well, where a failed or competing download must not leave a damaged target. A new server
 * and client are made for each test run, so the log holds that run's requests alone.
 */
#include "core/api/api_path.h"
#include "core/api/mail_api_client.h"
#include "core/error/app_error.h"
#include "kit/http/static_header_interceptor.h"
#include "support/api_client_for.h"
#include "support/file_bytes.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;
using localsuite::FaultRule;

namespace {

// With the default count of 1 the rule is used up by one request, so a test can plant a different
// answer for the same path afterwards. An empty body stands for an answer without content.
FaultRule answer(const QString &path, int status, QByteArray body = {}, int count = 1)
{
    FaultRule rule;
    rule.path = path;
    rule.status = status;
    rule.body = std::move(body);
    rule.count = count;
    return rule;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QVERIFY returns from this helper only; after a failed open the calling test is marked as
    // failed but carries on. The file is flushed and closed when f goes out of scope.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The order of the enumerators matters: envelopeHelpers_data() uses their numeric value as an
// index into its table of names.
enum class Helper { map, mapOrNull, mapOrEmpty, list, listOrEmpty };

} // namespace

Q_DECLARE_METATYPE(Helper)

class MailApiClientTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalSuiteFixture> suite;
    std::shared_ptr<MailApiClient> api;

    // More or fewer than one request gives a warning, not a failure. With an empty log the result
    // is a default-constructed entry, so the caller's own checks on method or headers are what
    // fail.
    localsuite::LoggedRequest onlyRequest()
    {
        const auto log = suite->requests();
        if (log.size() != 1)
            qWarning() << "requests logged:" << log.size();
        return log.value(0);
    }

private Q_SLOTS:
    void init()
    {
        // The server has to exist first, because the client is built to point at it.
        suite = std::make_unique<LocalSuiteFixture>();
        api = apiClientFor(*suite);
    }
    void cleanup()
    {
        // The reverse of init(): the client is let go before the server it talks to.
        api.reset();
        suite.reset();
    }

    void envelopeHelpers_data()
    {
        QTest::addColumn<Helper>("helper");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("result"); // JSON text, or "malformed", or "absent"

        const std::pair<const char *, QByteArray> shapes[] = {
            {"object", R"({"data":{"a":1},"meta":{}})"},
            {"list", R"({"data":[1]})"},
            {"null", R"({"data":null})"},
            {"missing", R"({})"},
            {"text", R"({"data":"x"})"},
        };
        // The five results in a row line up by index with the five shapes above. For mapOrEmpty,
        // index 2 is the shape "null", so {"data":null} must give "{}". A value of the wrong type
        // is malformed for every helper, also for those that forgive an absent one.
        const std::pair<Helper, std::array<const char *, 5>> expected[] = {
            {Helper::map, {R"({"a":1})", "malformed", "malformed", "malformed", "malformed"}},
            {Helper::mapOrNull, {R"({"a":1})", "malformed", "absent", "absent", "malformed"}},
            {Helper::mapOrEmpty, {R"({"a":1})", "malformed", "{}", "{}", "malformed"}},
            {Helper::list, {"malformed", "[1]", "malformed", "malformed", "malformed"}},
            {Helper::listOrEmpty, {"malformed", "[1]", "[]", "[]", "malformed"}},
        };
        // Must stay in the order of Helper. The row names are built from it, for example
        // "mapOrNull of missing".
        const char *names[] = {"map", "mapOrNull", "mapOrEmpty", "list", "listOrEmpty"};
        for (const auto &[helper, results] : expected)
            for (int i = 0; i < 5; ++i)
                QTest::addRow("%s of %s", names[int(helper)], shapes[i].first)
                    << helper << shapes[i].second << QByteArray(results[i]);
    }
    void envelopeHelpers()
    {
        QFETCH(Helper, helper);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, result);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QByteArray got;
        // Results and failures end up in the same string: an AppError becomes "malformed", so one
        // comparison at the end covers both.
        try {
            switch (helper) {
            case Helper::map:
                got = QJsonDocument(dataMap(object)).toJson(QJsonDocument::Compact);
                break;
            case Helper::mapOrNull: {
                const auto m = dataMapOrNull(object);
                // A missing "data" key and an explicit null both arrive here as no value, which
                // the table writes as "absent".
                got = m ? QJsonDocument(*m).toJson(QJsonDocument::Compact) : QByteArray("absent");
                break;
            }
            case Helper::mapOrEmpty:
                got = QJsonDocument(dataMapOrEmpty(object)).toJson(QJsonDocument::Compact);
                break;
            case Helper::list:
                got = QJsonDocument(dataList(object)).toJson(QJsonDocument::Compact);
                break;
            case Helper::listOrEmpty:
                // AbsentList::empty turns a null or missing list into an empty one. An object or a
                // text in its place is still malformed.
                got = QJsonDocument(dataList(object, AbsentList::empty)).toJson(QJsonDocument::Compact);
                break;
            }
        } catch (const AppError &e) {
            QVERIFY(e.isMalformedResponse());
            // The error comes from reading the envelope and not from a failed request, so it has
            // no status, cause or trace id to report.
            QVERIFY(!e.statusCode() && !e.cause() && !e.traceId());
            got = "malformed";
        }
        QCOMPARE(got, result);
    }

    void apiPathEncodesEachIdAsOneSegment_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("path");
        QTest::newRow("ordinary ids unchanged")
            << "/api/v1/accounts/%1/folders/%2" << QStringList{"acc-1", "f_2"}
            << "/api/v1/accounts/acc-1/folders/f_2";
        // An encoded slash, question mark or hash cannot end the segment, so "a/b" stays one id:
        // "a%2Fb".
        QTest::newRow("separators encoded")
            << "/api/v1/accounts/%1/messages/%2" << QStringList{"a/b", "x?y#z"}
            << "/api/v1/accounts/a%2Fb/messages/x%3Fy%23z";
        // Encoding applies to the ids alone. The question mark and equals sign belong to the
        // pattern and must come through as they are.
        QTest::newRow("query of the pattern kept")
            << "/api/v1/accounts/%1/messages/%2/source?download=true" << QStringList{"acc 1", "m&1"}
            << "/api/v1/accounts/acc%201/messages/m%261/source?download=true";
        // The first id's percent sign becomes "%25", so "%2" turns into "%252". The second id goes
        // to the pattern's own %2, which gives "/x/%252/b".
        QTest::newRow("an id holding %2 is not filled again")
            << "/x/%1/%2" << QStringList{"%2", "b"} << "/x/%252/b";
        // Ids are encoded byte by byte from their UTF-8 form; é is the two bytes C3 A9.
        QTest::newRow("unicode") << "/u/%1" << QStringList{"é"} << "/u/%C3%A9";
    }
    void apiPathEncodesEachIdAsOneSegment()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, ids);
        QFETCH(QString, path);
        QCOMPARE(apiPath(pattern, ids), path);
    }

    void readsARealEnvelopedAnswer()
    {
        // No rule is planted here, so the local server produces the answer itself, and the list is
        // read from a real envelope.
        const QJsonObject body = QCoro::waitFor(api->getJson(QStringLiteral("/api/v1/accounts")));
        const QJsonArray accounts = dataList(body);
        QVERIFY(!accounts.isEmpty());
        QVERIFY(accounts.first().isObject());
        const auto request = onlyRequest();
        QVERIFY(request.header("authorization").startsWith("Bearer "));
    }

    void anEmptyAnswerIsAnEmptyObject()
    {
        // No content is a valid answer and not a malformed one, whether it comes with status 200
        // or 204.
        suite->addFault(answer(QStringLiteral("/api/v1/e"), 200));
        QCOMPARE(QCoro::waitFor(api->getJson(QStringLiteral("/api/v1/e"))), QJsonObject());
        suite->addFault(answer(QStringLiteral("/api/v1/e"), 204));
        QCOMPARE(QCoro::waitFor(api->deleteJson(QStringLiteral("/api/v1/e"))), QJsonObject());
    }

    void anAnswerThatIsNotAnObjectIsMalformed_data()
    {
        // The first two bodies are valid JSON of the wrong top-level type, the third is not JSON.
        // They end in the same kind of error.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list") << QByteArray("[]");
        QTest::newRow("number") << QByteArray("3");
        QTest::newRow("html") << QByteArray("<html></html>");
    }
    void anAnswerThatIsNotAnObjectIsMalformed()
    {
        QFETCH(QByteArray, body);
        suite->addFault(answer(QStringLiteral("/api/v1/odd"), 200, body));
        const auto outcome = outcomeOf(api->getJson(QStringLiteral("/api/v1/odd")));
        const auto error = outcome.errorAs<AppError>();
        QVERIFY(error);
        QVERIFY(error->isMalformedResponse());
    }

    void transportErrorsComeThroughUnchanged()
    {
        suite->addFault(answer(QStringLiteral("/api/v1/missing"), 404, R"({"error":"not_found"})"));
        const auto outcome = outcomeOf(api->getJson(QStringLiteral("/api/v1/missing")));
        // The client hands on the transport error as it is. Turning it into an AppError is a
        // separate step, here 404 into notFound, which the caller takes with AppError::from().
        const auto error = outcome.errorAs<kit::HttpError>();
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 404);
        QCOMPARE(AppError::from(outcome.error).kind(), AppErrorKind::notFound);
    }

    void sendsEachVerbWithItsJsonBody()
    {
        // A count of -1 keeps the rule in force for the seven calls that follow.
        suite->addFault(answer(QStringLiteral("/api/v1/v"), 200, "{}", -1));
        // The bodies are compared byte for byte below, so the insertion order of the keys must
        // survive. A QJsonObject would sort them and put "bodyText" first.
        kit::OrderedJson body = kit::OrderedJson::object();
        body.insert(QStringLiteral("to"), kit::OrderedJson::array());
        body.insert(QStringLiteral("subject"), QStringLiteral("Objet é"));
        body.insert(QStringLiteral("bodyText"), QStringLiteral("x"));
        QCoro::waitFor(api->postJson(QStringLiteral("/api/v1/v"), body));
        // The optional third argument travels as the idempotency-key header. The same post without
        // it must not send that header.
        QCoro::waitFor(api->postJson(QStringLiteral("/api/v1/v"), body, QStringLiteral("compose-1-ab")));
        QCoro::waitFor(api->putJson(QStringLiteral("/api/v1/v"), body));
        QCoro::waitFor(api->patchJson(QStringLiteral("/api/v1/v"), body));
        QCoro::waitFor(api->deleteJson(QStringLiteral("/api/v1/v")));
        QCoro::waitFor(api->deleteRequest(QStringLiteral("/api/v1/v"),
                                          {{QStringLiteral("permanent"), QStringLiteral("true")}}));
        // A bare plus in a query can be read as a space, so "c++" has to leave as "c%2B%2B".
        QCoro::waitFor(
            api->getJson(QStringLiteral("/api/v1/v"), {{QStringLiteral("q"), QStringLiteral("c++")}}));

        const auto log = suite->requests();
        QCOMPARE(log.size(), 7);
        const QStringList methods{"POST", "POST", "PUT", "PATCH", "DELETE", "DELETE", "GET"};
        // Each call was awaited before the next began, so the log has the order of the calls and
        // can be checked by index.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(log[i].method, methods[i]);
        // The first four requests are the two posts, the put and the patch, which carry the JSON
        // body.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(log[i].body, QByteArray(R"({"to":[],"subject":"Objet é","bodyText":"x"})"));
            QVERIFY(log[i].header("content-type").startsWith("application/json"));
        }
        QVERIFY(!log[0].hasHeader("idempotency-key"));
        QCOMPARE(log[1].header("idempotency-key"), QByteArray("compose-1-ab"));
        QVERIFY(!log[2].hasHeader("idempotency-key"));
        QCOMPARE(log[4].query, QString());
        QCOMPARE(log[5].query, QStringLiteral("permanent=true"));
        QCOMPARE(log[6].query, QStringLiteral("q=c%2B%2B"));
    }

    void postsOneMultipartPartNamedFile_data()
    {
        QTest::addColumn<std::optional<QString>>("contentType");
        QTest::newRow("with a type") << std::optional<QString>(QStringLiteral("image/png"));
        QTest::newRow("without") << std::optional<QString>();
    }
    void postsOneMultipartPartNamedFile()
    {
        QFETCH(std::optional<QString>, contentType);
        suite->addFault(answer(QStringLiteral("/api/v1/up"), 201, R"({"data":{"id":"att-1"}})"));
        // The length is given because the payload holds a NUL byte. Built from the pointer alone,
        // the array would end there, after six bytes.
        const QByteArray bytes("\x89PNG\r\n\x00\x01 binary", 16);
        const QJsonObject result = QCoro::waitFor(api->postMultipart(QStringLiteral("/api/v1/up"), bytes,
                                                                     contentType,
                                                                     QStringLiteral("photo été.png")));
        QCOMPARE(dataMap(result).value("id").toString(), QStringLiteral("att-1"));

        const auto request = onlyRequest();
        const QByteArray type = request.header("content-type");
        QVERIFY(type.startsWith("multipart/form-data; boundary="));
        // The 9 skips the text "boundary=". Any quotes around the value are dropped, and the two
        // leading dashes form the delimiter as it stands in the body.
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
        QCOMPARE(request.body.count(boundary), 2); // one part, then the closing delimiter
        QVERIFY(request.body.contains(
            "Content-Disposition: form-data; name=\"file\"; filename=\"photo été.png\""));
        QVERIFY(request.body.contains(bytes));
        // The part has a Content-Type line exactly when the caller gave a type. Without one,
        // nothing is filled in, not even the generic binary type.
        QCOMPARE(request.body.contains("Content-Type: image/png"), contentType.has_value());
        QVERIFY(!request.body.contains("Content-Type: application/octet-stream"));
    }

    void aBadContentTypeFailsBeforeSending()
    {
        // The media type is checked before anything is sent, so the failure is not an HttpError
        // and the server's log stays empty.
        const auto outcome = outcomeOf(api->postMultipart(QStringLiteral("/api/v1/up"), "x",
                                                          QStringLiteral("not a type"),
                                                          QStringLiteral("a.txt")));
        QVERIFY(outcome.error);
        QVERIFY(!outcome.errorAs<kit::HttpError>());
        QCOMPARE(suite->requests().size(), 0);
        QVERIFY(kit::isValidMediaType(QStringLiteral("text/plain; charset=utf-8")));
        QVERIFY(!kit::isValidMediaType(QStringLiteral("text/")));
    }

    void postFileSendsTheLengthAndTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The empty file matters as much as the large one: it must still be announced, with a
        // content-length of 0.
        QTest::newRow("some") << QByteArray(70000, 'p');
        QTest::newRow("none") << QByteArray();
    }
    void postFileSendsTheLengthAndTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("archive.pst"));
        writeFile(source, bytes);
        suite->addFault(answer(QStringLiteral("/api/v1/mail-import/pst"), 200, R"({"data":{"imported":0}})"));
        QCoro::waitFor(api->postFile(source, {{QStringLiteral("accountId"), QStringLiteral("acc 1")}}));
        const auto request = onlyRequest();
        QCOMPARE(request.method, QStringLiteral("POST"));
        // Query values write a space as "+", unlike ids in a path, where apiPath() gives "%20".
        QCOMPARE(request.query, QStringLiteral("accountId=acc+1"));
        QCOMPARE(request.header("content-length"), QByteArray::number(bytes.size()));
        QCOMPARE(request.header("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(request.body, bytes);
    }

    void postFileOfAMissingFileSendsNothing()
    {
        QTemporaryDir dir;
        // The source file is found to be missing before a request goes out, so the server sees
        // nothing.
        const auto outcome = outcomeOf(api->postFile(dir.filePath(QStringLiteral("gone.pst")), {}));
        QVERIFY(outcome.error);
        QCOMPARE(suite->requests().size(), 0);
    }

    void getTextReadsThePlainBody()
    {
        // The body ends in broken JSON, which shows that getText() passes the text on without
        // parsing it.
        suite->addFault(answer(QStringLiteral("/api/v1/src"), 200, "Subject: é\r\n\r\n{not json"));
        QCOMPARE(QCoro::waitFor(api->getText(QStringLiteral("/api/v1/src"))),
                 QStringLiteral("Subject: é\r\n\r\n{not json"));
        suite->addFault(answer(QStringLiteral("/api/v1/src"), 200));
        QCOMPARE(QCoro::waitFor(api->getText(QStringLiteral("/api/v1/src"))), QString());
    }

    // Three downloads go to the same target: one refused with 404, one that times out, one
    // complete. After the first two the old content must be intact, and after the third the new
    // content is there in full.
    void downloadReplacesTheFileOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("piece.bin"));
        writeFile(target, "old content");

        suite->addFault(answer(QStringLiteral("/api/v1/att"), 404, R"({"error":"not_found"})"));
        auto outcome = outcomeOf(api->downloadTo(QStringLiteral("/api/v1/att"), target));
        QCOMPARE(outcome.errorAs<kit::HttpError>()->statusCode(), 404);
        QCOMPARE(readFile(target), QByteArray("old content"));

        FaultRule slow = answer(QStringLiteral("/api/v1/att"), 200, "late");
        // Kept back until the client gave up waiting.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // A failed check returns from the test at once. The guard lets the server's held answer go
        // on that path too.
        const auto release = qScopeGuard([held] { held->store(false); });
        // The rule keeps its own reference to the flag, so the flag stays valid even if the rule
        // is consulted after this function has returned.
        slow.holdWhile = [held] { return held->load(); };
        suite->addFault(slow);
        // Shortened so that the held answer runs into the timeout quickly. It is put back below,
        // because the same client then fetches the 300000-byte payload.
        api->http()->setReceiveTimeout(150ms);
        outcome = outcomeOf(api->downloadTo(QStringLiteral("/api/v1/att"), target));
        held->store(false);
        QCOMPARE(outcome.errorAs<kit::HttpError>()->type(), kit::HttpErrorType::receiveTimeout);
        QCOMPARE(readFile(target), QByteArray("old content"));
        api->http()->setReceiveTimeout(kit::HttpClient::kDefaultReceiveTimeout);

        const QByteArray payload(300000, 'z');
        suite->addFault(answer(QStringLiteral("/api/v1/att"), 200, payload));
        outcome = outcomeOf(api->downloadTo(QStringLiteral("/api/v1/att"), target));
        QVERIFY(outcome.ok());
        QCOMPARE(readFile(target), payload);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"piece.bin"}); // no temporary file left
    }

    void concurrentDownloadsToOnePathDoNotInterleave()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("same.bin"));
        const QByteArray a(200000, 'a');
        const QByteArray b(200000, 'b');
        suite->addFault(answer(QStringLiteral("/api/v1/a"), 200, a));
        suite->addFault(answer(QStringLiteral("/api/v1/b"), 200, b));
        // A QCoro task starts running when it is created, so both downloads are under way before
        // the first one is awaited.
        auto first = api->downloadTo(QStringLiteral("/api/v1/a"), target);
        auto second = api->downloadTo(QStringLiteral("/api/v1/b"), target);
        QVERIFY(outcomeOf(std::move(first)).ok());
        QVERIFY(outcomeOf(std::move(second)).ok());
        const QByteArray result = readFile(target);
        // Either download may finish last and win. What counts is that the file is entirely one
        // payload, not a mix of the two.
        QVERIFY(result == a || result == b);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"same.bin"});
    }

    void downloadIntoAMissingFolderFails()
    {
        // A target that cannot be written is noticed before the request is sent, hence the empty
        // log.
        const auto outcome = outcomeOf(
            api->downloadTo(QStringLiteral("/api/v1/a"), QStringLiteral("/nonexistent-dir/x/y.bin")));
        QVERIFY(outcome.error);
        QCOMPARE(suite->requests().size(), 0);
    }
};

RZ_TEST_CLASS(MailApiClientTest)
#include "mail_api_client_test.moc"
