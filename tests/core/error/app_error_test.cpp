/*
 * Checks how failures become an AppError and what the user and the log then get to read. Most
 * tests build an HttpError by hand, pass it through AppError::from and look at the kind, code,
 * trace id and retry delay taken out of it. Others start from a policy denial, from unrelated
 * exceptions or from an AppError itself. Table tests pair a _data method, which fills the rows,
 * with a method of the same name that runs once for each row. The last two tests repeat the
 * conversion on errors raised by a real client talking to a local server, which also proves the
 * hand-made answers realistic.
 */
#include "auth_session/app_token_policy_denied_exception.h"
#include "core/error/app_error.h"
#include "kit/http/cancel_token.h"
#include "kit/http/http_client.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using kit::HttpError;
using kit::HttpErrorType;

// Test tables accept only column types known to Qt's meta-type system, so these have to be
// declared before the first addColumn that uses them.
Q_DECLARE_METATYPE(AppErrorKind)
Q_DECLARE_METATYPE(HttpErrorType)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Builds a request that is only carried inside an error and never sent. The path is stored exactly
// as given, query and percent-encoding included, which the log summary test depends on.
kit::HttpRequest requestFor(const QString &path)
{
    kit::HttpRequest r;
    r.method = "GET";
    r.path = path;
    r.url = QUrl(QStringLiteral("http://127.0.0.1:1") + path);
    return r;
}

// Builds the error for an answer with this status and decodes the body into data: a JSON object or
// array is kept as such, and other content becomes text. An empty body is not valid JSON, so its
// data is an empty text, not null.
HttpError answered(int status, const QByteArray &body = {}, kit::HttpHeaders headers = {})
{
    kit::HttpResponse response;
    response.statusCode = status;
    response.headers = std::move(headers);
    response.body = body;
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &e);
    response.data = e.error == QJsonParseError::NoError
                        ? (doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()))
                        : QJsonValue(QString::fromUtf8(body));
    return HttpError(HttpErrorType::badResponse, requestFor(QStringLiteral("/api/v1/x")), response,
                     QStringLiteral("Status %1").arg(status));
}

// Describes an answer the local server gives for one path. Fields not set here keep the defaults
// of the rule, and a caller may change them before handing the rule to the server.
localsuite::FaultRule fault(const QString &path, int status, QByteArray body,
                            QList<QPair<QByteArray, QByteArray>> headers = {})
{
    localsuite::FaultRule rule;
    rule.path = path;
    rule.status = status;
    rule.body = std::move(body);
    rule.headers = std::move(headers);
    return rule;
}

} // namespace

class AppErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindFollowsTheTransportErrorAndStatus_data()
    {
        QTest::addColumn<HttpErrorType>("type");
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<AppErrorKind>("kind");

        // Statuses with a meaning of their own come first. The rest fall into two ranges: 302,
        // 400, 422 and 499 are business errors, while 500 and 503 are server errors. 499 and 500
        // pin the border between them.
        const std::pair<int, AppErrorKind> statuses[] = {
            {401, AppErrorKind::unauthorized}, {403, AppErrorKind::forbidden},
            {404, AppErrorKind::notFound},     {409, AppErrorKind::conflict},
            {410, AppErrorKind::gone},         {413, AppErrorKind::payloadTooLarge},
            {429, AppErrorKind::rateLimited},  {451, AppErrorKind::policyBlocked},
            {400, AppErrorKind::business},     {422, AppErrorKind::business},
            {302, AppErrorKind::business},     {499, AppErrorKind::business},
            {500, AppErrorKind::server},       {503, AppErrorKind::server},
        };
        for (const auto &[status, kind] : statuses)
            QTest::addRow("bad response %d", status) << HttpErrorType::badResponse << status << kind;
        // The status decides as soon as there is an answer, even for a transport error of type
        // other. Without an answer the type decides, and a bad response lacking its response
        // counts as a network failure.
        QTest::newRow("other with status") << HttpErrorType::other << 404 << AppErrorKind::notFound;
        QTest::newRow("other without answer") << HttpErrorType::other << 0 << AppErrorKind::network;
        QTest::newRow("bad response without answer")
            << HttpErrorType::badResponse << 0 << AppErrorKind::network;
        QTest::newRow("connection error") << HttpErrorType::connectionError << 0 << AppErrorKind::network;
        QTest::newRow("bad certificate") << HttpErrorType::badCertificate << 0 << AppErrorKind::network;
        // A cancelled call is neither a network failure nor a time-out, so the user is not told
        // that the connection is at fault.
        QTest::newRow("cancelled") << HttpErrorType::cancelled << 0 << AppErrorKind::unknown;
        QTest::newRow("connect time-out") << HttpErrorType::connectionTimeout << 0 << AppErrorKind::timeout;
        QTest::newRow("send time-out") << HttpErrorType::sendTimeout << 0 << AppErrorKind::timeout;
        QTest::newRow("receive time-out") << HttpErrorType::receiveTimeout << 0 << AppErrorKind::timeout;
    }
    void kindFollowsTheTransportErrorAndStatus()
    {
        QFETCH(HttpErrorType, type);
        QFETCH(int, status);
        QFETCH(AppErrorKind, kind);
        std::optional<kit::HttpResponse> response;
        // Status 0 leaves the response empty instead of making an answer with status 0, and the
        // error must then report no status at all.
        if (status != 0) {
            response.emplace();
            response->statusCode = status;
        }
        const AppError error = AppError::from(HttpError(type, requestFor(QStringLiteral("/a")), response));
        QCOMPARE(error.kind(), kind);
        QCOMPARE(error.statusCode(), status != 0 ? std::optional<int>(status) : std::nullopt);
        QVERIFY(error.httpCause());
        QCOMPARE(error.httpCause()->type(), type);
    }

    // A source is skipped, not treated as a failure, when its value is empty, not text or not
    // shaped like a code. The rows fix the order: code comes before error, and meta.errorCode
    // before errors[0].code.
    void machineCodeComesFromTheFirstSourceThatHasOne_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("code");
        using C = std::optional<QString>;
        QTest::newRow("code wins") << QByteArray(R"({"code":"DOMAIN_NOT_VERIFIED","error":"other_thing"})")
                                   << C("DOMAIN_NOT_VERIFIED");
        QTest::newRow("empty code skipped")
            << QByteArray(R"({"code":"","error":"token_expired"})") << C("token_expired");
        QTest::newRow("snake error") << QByteArray(R"({"error":"mfa_required"})") << C("mfa_required");
        // The error field may hold either a code or a sentence for people. "Bad Request here" has
        // spaces, so it is passed over and the code comes from the first entry of the list.
        QTest::newRow("sentence error skipped for errors[0]")
            << QByteArray(R"({"error":"Bad Request here","errors":[{"code":"shared_mailbox_exists"}]})")
            << C("shared_mailbox_exists");
        // A code in the error field may not begin with a digit, and with no other source left the
        // result is empty.
        QTest::newRow("error with digit start skipped") << QByteArray(R"({"error":"1abc"})") << C();
        QTest::newRow("meta errorCode")
            << QByteArray(R"({"meta":{"errorCode":"QUOTA"},"errors":[{"code":"x"}]})") << C("QUOTA");
        // Entries of the wrong type must give no code and must not break the conversion, since a
        // failing server can send a body of any shape.
        QTest::newRow("errors[0] not an object") << QByteArray(R"({"errors":["x"]})") << C();
        QTest::newRow("code not text") << QByteArray(R"({"code":42,"error":"fine_code"})") << C("fine_code");
        // Only an object at the top is searched: a list is not opened, even when its first entry
        // holds a code.
        QTest::newRow("list body") << QByteArray(R"([{"code":"x"}])") << C();
        QTest::newRow("text body") << QByteArray("Service Unavailable") << C();
        QTest::newRow("empty body") << QByteArray() << C();
    }
    void machineCodeComesFromTheFirstSourceThatHasOne()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, code);
        QCOMPARE(AppError::from(answered(400, body)).code(), code);
    }

    // Headers are read before the body and the body before its meta object. Order also matters
    // within one place: x-request-id wins over x-trace-id, requestId over correlationId in the
    // body, but traceId over requestId in meta.
    void traceIdComesFromHeadersThenBodyThenMeta_data()
    {
        QTest::addColumn<QStringList>("headers"); // name, value, name, value...
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("traceId");
        using C = std::optional<QString>;
        QTest::newRow("request id header first") << QStringList{"X-Trace-Id", "t", "x-request-id", "r"}
                                                 << QByteArray(R"({"traceId":"b"})") << C("r");
        QTest::newRow("correlation header beats body")
            << QStringList{"x-correlation-id", "c"} << QByteArray(R"({"traceId":"b"})") << C("c");
        QTest::newRow("body order") << QStringList{} << QByteArray(R"({"correlationId":"c","requestId":"r"})")
                                    << C("r");
        QTest::newRow("meta order") << QStringList{}
                                    << QByteArray(R"({"meta":{"requestId":"r","traceId":"t"}})") << C("t");
        QTest::newRow("body beats meta")
            << QStringList{} << QByteArray(R"({"correlationId":"c","meta":{"correlationId":"m"}})") << C("c");
        QTest::newRow("empty header skipped")
            << QStringList{"x-request-id", ""} << QByteArray(R"({"traceId":"b"})") << C("b");
        // Repeated headers arrive joined by a comma. For a trace id the first value is good
        // enough, so "a, b" gives "a"; a retry delay in that form is refused.
        QTest::newRow("repeated header takes the first")
            << QStringList{"x-request-id", "a, b"} << QByteArray() << C("a");
        // A number is not accepted as a trace id and is not turned into text.
        QTest::newRow("none") << QStringList{} << QByteArray(R"({"traceId":7})") << C();
    }
    void traceIdComesFromHeadersThenBodyThenMeta()
    {
        QFETCH(QStringList, headers);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, traceId);
        kit::HttpHeaders h;
        // Takes the list two entries at a time as name and value. The i + 1 test keeps the last
        // read inside the list, so a name left without a value would be ignored.
        for (qsizetype i = 0; i + 1 < headers.size(); i += 2)
            h.add(headers[i], headers[i + 1]);
        QCOMPARE(AppError::from(answered(500, body, h)).traceId(), traceId);
    }

    // Only a whole number of zero or more is accepted, with spaces around it allowed. Dates,
    // fractions, negative numbers and repeated values give no delay rather than a guess. Zero is a
    // real answer and stays distinct from no delay.
    void retryAfterIsWholeSecondsOnly_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<std::optional<int>>("seconds");
        QTest::newRow("seconds") << "120" << std::optional<int>(120);
        QTest::newRow("padded") << " 7 " << std::optional<int>(7);
        QTest::newRow("zero") << "0" << std::optional<int>(0);
        QTest::newRow("http date") << "Wed, 21 Oct 2026 07:28:00 GMT" << std::optional<int>();
        QTest::newRow("fraction") << "1.5" << std::optional<int>();
        QTest::newRow("negative") << "-3" << std::optional<int>();
        QTest::newRow("repeated") << "5, 6" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
    }
    void retryAfterIsWholeSecondsOnly()
    {
        QFETCH(QString, header);
        QFETCH(std::optional<int>, seconds);
        const AppError error = AppError::from(answered(503, {}, {{QStringLiteral("Retry-After"), header}}));
        QCOMPARE(error.retryAfterSeconds(), seconds);
        // An answer without the header gives no delay either, and not zero.
        QCOMPARE(AppError::from(answered(503)).retryAfterSeconds(), std::optional<int>());
    }

    void policyDenialsAreForbidden()
    {
        const AppTokenPolicyDeniedException denial(QStringLiteral("mfa_enrollment_required"));
        // A bare denial comes with no answer, so the status is taken as 403 and there is no trace
        // id to report. The code is the one the denial was made with.
        AppError direct = AppError::from(std::make_exception_ptr(denial));
        QCOMPARE(direct.kind(), AppErrorKind::forbidden);
        QCOMPARE(direct.code(), QStringLiteral("mfa_enrollment_required"));
        QCOMPARE(direct.statusCode(), 403);
        QVERIFY(!direct.traceId());

        // Inside a transport error: the answer's status, its trace id, no retry delay.
        kit::HttpResponse response;
        response.statusCode = 401;
        response.headers.set(QStringLiteral("x-request-id"), QStringLiteral("req-9"));
        response.headers.set(QStringLiteral("retry-after"), QStringLiteral("5"));
        const HttpError wrapped(HttpErrorType::badResponse,
                                requestFor(QStringLiteral("/api/v1/auth/refresh")), response,
                                denial.message(),
                                std::make_exception_ptr(
                                    AppTokenPolicyDeniedException(QStringLiteral("access_policy_denied"))));
        // The status 401 alone would give unauthorized and ask the user to sign in again. The
        // denial carried inside the transport error takes precedence for kind and code, while the
        // status reported is still the answer's 401.
        AppError inner = AppError::from(std::make_exception_ptr(wrapped));
        QCOMPARE(inner.kind(), AppErrorKind::forbidden);
        QCOMPARE(inner.code(), QStringLiteral("access_policy_denied"));
        QCOMPARE(inner.statusCode(), 401);
        QCOMPARE(inner.traceId(), QStringLiteral("req-9"));
        // The answer did carry retry-after: 5, but a denial does not go away by waiting, so the
        // delay is left out.
        QVERIFY(!inner.retryAfterSeconds());
        QVERIFY(inner.httpCause());

        const HttpError noAnswer(HttpErrorType::connectionError, requestFor(QStringLiteral("/x")),
                                 std::nullopt, {}, std::make_exception_ptr(denial));
        // A denial inside an error without an answer falls back to 403, as the bare denial does.
        QCOMPARE(AppError::from(noAnswer).statusCode(), 403);
    }

    // What the error reads from the thrown object is copied out while it is caught: nothing
    // may point into an object that the runtime is free to copy and drop after the catch.
    void readsNothingFromTheThrownObjectAfterTheCatch()
    {
        kit::HttpHeaders headers;
        headers.set(QStringLiteral("x-request-id"), QStringLiteral("req-7"));
        // The AppError and the exception pointer are temporaries that end with this statement.
        // What httpCause() returns must therefore keep its error alive by itself, and the checks
        // below read from it afterwards.
        const auto cause = AppError::from(
                               std::make_exception_ptr(answered(503, R"({"code":"BUSY"})", headers)))
                               .httpCause();
        QVERIFY(cause);
        QCOMPARE(cause->statusCode(), 503);
        QCOMPARE(cause->type(), HttpErrorType::badResponse);

        // Declared outside the block so that the transport error, its request and its headers are
        // destroyed before the checks run.
        std::optional<AppError> kept;
        {
            const HttpError wrapped(HttpErrorType::badResponse,
                                    requestFor(QStringLiteral("/api/v1/auth/refresh")),
                                    answered(401, {}, headers).response(), {},
                                    std::make_exception_ptr(AppTokenPolicyDeniedException(
                                        QStringLiteral("access_policy_denied"))));
            kept = AppError::from(std::make_exception_ptr(wrapped));
        }
        QCOMPARE(kept->kind(), AppErrorKind::forbidden);
        QCOMPARE(kept->code(), QStringLiteral("access_policy_denied"));
        QCOMPARE(kept->statusCode(), 401);
        QCOMPARE(kept->traceId(), QStringLiteral("req-7"));
        // The summary is built only now, after the original request is gone, so the path must come
        // from a copy held by the error.
        QVERIFY(kept->logSummary().contains(QStringLiteral("path=/api/v1/auth/refresh")));
    }

    void anythingElseIsUnknownAndKeptAsCause()
    {
        // An exception that is no transport error, denial or AppError yields no code, status,
        // trace id or delay. It stays reachable through cause(), while httpCause() is empty
        // because no call was involved.
        AppError plain = AppError::from(std::make_exception_ptr(std::logic_error("bug")));
        QCOMPARE(plain.kind(), AppErrorKind::unknown);
        QVERIFY(!plain.code() && !plain.statusCode() && !plain.traceId() && !plain.retryAfterSeconds());
        QVERIFY(plain.cause());
        QVERIFY(!plain.httpCause());
        // Even a thrown value that does not derive from std::exception must be converted and must
        // not escape.
        QCOMPARE(AppError::from(std::make_exception_ptr(42)).kind(), AppErrorKind::unknown);
        // The unknown kind has no text of its own, so the caller's fallback is shown, never the
        // text of the exception.
        QCOMPARE(mailErrorMessage(plain, QStringLiteral("Echec de l'envoi.")),
                 QStringLiteral("Echec de l'envoi."));

        // An AppError comes back unchanged, the malformed-answer one included.
        const AppError malformed = AppError::from(std::make_exception_ptr(AppError::malformedResponse()));
        // Had the AppError been wrapped a second time, its kind would have become unknown and
        // cause() would hold the first one. Both checks below would then fail.
        QVERIFY(malformed.isMalformedResponse());
        QCOMPARE(malformed.kind(), AppErrorKind::server);
        QVERIFY(!malformed.statusCode() && !malformed.cause());
        try {
            throw std::runtime_error("x");
        } catch (...) {
            // fromCurrent() reads the exception being handled, so the call has to sit inside a
            // catch block.
            QCOMPARE(AppError::fromCurrent().kind(), AppErrorKind::unknown);
        }
    }

    // The numeric values are fixed here: a kind inserted or moved before unknown shifts those
    // after it and fails the test. A new kind also needs a place in the kind and text tables.
    void kindsKeepTheirDeclarationOrder()
    {
        QCOMPARE(int(AppErrorKind::network), 0);
        QCOMPARE(int(AppErrorKind::rateLimited), 6);
        QCOMPARE(int(AppErrorKind::gone), 7);
        QCOMPARE(int(AppErrorKind::unknown), 12);
    }

    // The text is chosen in three steps: a known code, then the kind, then the caller's fallback
    // or a general sentence. The fallback therefore counts only for kinds without a text of their
    // own, such as gone, business and unknown.
    void userTextsByCodeThenKind_data()
    {
        QTest::addColumn<AppErrorKind>("kind");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<std::optional<QString>>("fallback");
        QTest::addColumn<QString>("text");
        using C = std::optional<QString>;
        QTest::newRow("mfa code beats forbidden")
            << AppErrorKind::forbidden << C("mfa_enrollment_required") << C()
            << QStringLiteral("Votre organisation exige la double authentification : enrôlez un facteur MFA "
                              "depuis votre espace DozozAdove, puis réessayez.");
        QTest::newRow("policy") << AppErrorKind::forbidden << C("access_policy_denied") << C()
                                << QStringLiteral(
                                       "Accès refusé par la politique de votre organisation : ce réseau "
                                       "n'est pas autorisé. Reconnectez-vous depuis un réseau autorisé.");
        // The fallback "f" must not appear here, because the text for the code comes first.
        QTest::newRow("no submission server")
            << AppErrorKind::business << C("ACCOUNT_NO_SUBMISSION_SERVER") << C("f")
            << QStringLiteral("Ce compte n'a pas de serveur d'envoi configuré. Renseignez-le dans ses "
                              "paramètres, puis réessayez.");
        QTest::newRow("missing credentials")
            << AppErrorKind::business << C("ACCOUNT_MISSING_CREDENTIALS") << C()
            << QStringLiteral(
                   "Aucun identifiant d'envoi pour ce compte. Déposez son mot de passe avant d'envoyer.");
        QTest::newRow("oauth") << AppErrorKind::business << C("OAUTH_PROVIDER_UNAVAILABLE") << C()
                               << QStringLiteral("La connexion par ce fournisseur n'est pas disponible sur "
                                                 "ce serveur : aucune application n'y est déclarée.");
        QTest::newRow("domain")
            << AppErrorKind::business << C("DOMAIN_NOT_VERIFIED") << C()
            << QStringLiteral(
                   "Ce domaine n'est pas encore vérifié. Terminez la preuve DNS avant de l'utiliser.");
        // Codes are compared with their case. The lower-case form is not recognised, so the text
        // of the conflict kind is used.
        QTest::newRow("code compared exactly")
            << AppErrorKind::conflict << C("domain_not_verified") << C()
            << QStringLiteral("Cette action entre en conflit avec l etat actuel.");
        // The fallback is given but ignored, as the network kind has its own text.
        QTest::newRow("network") << AppErrorKind::network << C() << C("f")
                                 << QStringLiteral("Connexion impossible. Vérifiez votre réseau.");
        QTest::newRow("timeout") << AppErrorKind::timeout << C() << C()
                                 << QStringLiteral("Le serveur met trop de temps à répondre.");
        QTest::newRow("unauthorized") << AppErrorKind::unauthorized << C() << C()
                                      << QStringLiteral("Session expiree. Reconnectez-vous.");
        QTest::newRow("forbidden") << AppErrorKind::forbidden << C() << C()
                                   << QStringLiteral("Acces refuse a ce compte mail.");
        QTest::newRow("not found") << AppErrorKind::notFound << C() << C()
                                   << QStringLiteral("Element introuvable.");
        QTest::newRow("rate limited") << AppErrorKind::rateLimited << C() << C()
                                      << QStringLiteral("Trop de requetes. Reessayez dans un instant.");
        QTest::newRow("too large") << AppErrorKind::payloadTooLarge << C() << C()
                                   << QStringLiteral("Contenu trop volumineux.");
        QTest::newRow("blocked") << AppErrorKind::policyBlocked << C() << C()
                                 << QStringLiteral("Action bloquee par une regle de securite.");
        // This code has no text of its own and must not hide the text of the server kind.
        QTest::newRow("server") << AppErrorKind::server << C("MALFORMED_RESPONSE") << C()
                                << QStringLiteral("Erreur serveur. Reessayez plus tard.");
        QTest::newRow("gone with fallback")
            << AppErrorKind::gone << C() << C("Parti.") << QStringLiteral("Parti.");
        // An unknown code is never shown to the user: without a fallback only the general sentence
        // remains.
        QTest::newRow("business without fallback")
            << AppErrorKind::business << C("x") << C() << QStringLiteral("L operation n a pas pu aboutir.");
        QTest::newRow("unknown") << AppErrorKind::unknown << C() << C()
                                 << QStringLiteral("L operation n a pas pu aboutir.");
    }
    void userTextsByCodeThenKind()
    {
        QFETCH(AppErrorKind, kind);
        QFETCH(std::optional<QString>, code);
        QFETCH(std::optional<QString>, fallback);
        QFETCH(QString, text);
        QCOMPARE(mailErrorMessage(AppError(kind, code), fallback), text);
    }

    void logSummaryNamesWhatIsPresentAndNoSecret()
    {
        // Fields that are absent are left out of the summary altogether, so an error made from a
        // kind alone prints just that kind.
        QCOMPARE(AppError(AppErrorKind::network).logSummary(), QStringLiteral("AppError(kind=network)"));
        QCOMPARE(AppError::malformedResponse().logSummary(),
                 QStringLiteral("AppError(kind=server, code=MALFORMED_RESPONSE)"));

        // The path carries an encoded slash and a search query. The summary must keep a%2Fb as it
        // is, since decoding it would change the path, and drop everything from the question mark
        // on because it holds what the user typed.
        kit::HttpRequest request = requestFor(
            QStringLiteral("/api/v1/accounts/a%2Fb/messages?q=secret+words"));
        request.method = "POST";
        // The request is part of the error, so its headers are within reach of the summary. This
        // one holds a token that must not end up in a log.
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer eyJtoken"));
        kit::HttpResponse response;
        response.statusCode = 429;
        response.headers.set(QStringLiteral("x-request-id"), QStringLiteral("req-7"));
        response.headers.set(QStringLiteral("retry-after"), QStringLiteral("30"));
        // Only the decoded data is set and the raw body stays empty, so the code in the summary
        // can come from nowhere but data.
        response.data = QJsonObject{{"error", "rate_limited"}};
        const AppError error = AppError::from(
            HttpError(HttpErrorType::badResponse, request, response, QStringLiteral("Status 429")));
        const QString summary = error.logSummary();
        // The whole line is compared, which fixes the order of the fields, the s after the delay
        // and the quotes around the transport message.
        QCOMPARE(summary,
                 QStringLiteral("AppError(kind=rateLimited, status=429, code=rate_limited, traceId=req-7, "
                                "retryAfter=30s, method=POST, path=/api/v1/accounts/a%2Fb/messages, "
                                "http=\"Status 429\")"));
        // These two checks still protect the token and the query if the expected line above is one
        // day rewritten.
        QVERIFY(!summary.contains(QStringLiteral("eyJ")));
        QVERIFY(!summary.contains(QStringLiteral("secret")));
    }

    // The code is looked for in the data object if there is one, otherwise at the top, and error
    // is read before code. Other values, such as forbidden, are passed over and the search goes on
    // to the next field.
    void accessPolicyDenialCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("code");
        using C = std::optional<QString>;
        QTest::newRow("data code") << QByteArray(R"({"data":{"code":"access_policy_denied"}})")
                                   << C("access_policy_denied");
        QTest::newRow("top error") << QByteArray(R"({"error":"mfa_enrollment_required"})")
                                   << C("mfa_enrollment_required");
        QTest::newRow("error before code")
            << QByteArray(R"({"error":"mfa_enrollment_required","code":"access_policy_denied"})")
            << C("mfa_enrollment_required");
        QTest::newRow("other error, policy code")
            << QByteArray(R"({"error":"forbidden","code":"access_policy_denied"})")
            << C("access_policy_denied");
        // An empty data object is still an object: the search stays inside it, finds nothing and
        // does not return to the top, where a denial code is present.
        QTest::newRow("data object hides the top")
            << QByteArray(R"({"data":{},"error":"access_policy_denied"})") << C();
        // A list under data does not count as an object, so here the top is searched and the code
        // is found.
        QTest::newRow("data not an object")
            << QByteArray(R"({"data":[1],"error":"access_policy_denied"})") << C("access_policy_denied");
        QTest::newRow("other text") << QByteArray(R"({"error":"forbidden"})") << C();
        QTest::newRow("list") << QByteArray(R"(["access_policy_denied"])") << C();
    }
    void accessPolicyDenialCode()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, code);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        QCOMPARE(accessPolicyDenialCodeOf(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array())),
                 code);
        // The right words as a bare text are not a denial: the code has to sit in a field of an
        // object.
        QCOMPARE(accessPolicyDenialCodeOf(QJsonValue(QStringLiteral("access_policy_denied"))),
                 std::optional<QString>());
    }

    // The same conversions on real answers of the local server.
    void convertsRealAnswers_data()
    {
        // Each row gives what the server sends (status, body, retry-after) and then what the error
        // must say. An empty retry-after means that the header is not sent, and S() that no delay
        // is expected.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<AppErrorKind>("kind");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<std::optional<int>>("seconds");
        using C = std::optional<QString>;
        using S = std::optional<int>;
        QTest::newRow("401 snake error")
            << 401 << QByteArray(R"({"error":"token_expired","message":"x"})") << QByteArray()
            << AppErrorKind::unauthorized << C("token_expired") << S();
        QTest::newRow("400 sentence, errors list")
            << 400 << QByteArray(R"({"error":"Bad Request","errors":[{"code":"invalid_email"}]})")
            << QByteArray() << AppErrorKind::business << C("invalid_email") << S();
        QTest::newRow("422 meta") << 422 << QByteArray(R"({"meta":{"errorCode":"QUOTA_EXCEEDED"}})")
                                  << QByteArray() << AppErrorKind::business << C("QUOTA_EXCEEDED") << S();
        QTest::newRow("429 seconds") << 429 << QByteArray("{}") << QByteArray("12")
                                     << AppErrorKind::rateLimited << C() << S(12);
        // The date form is refused here too, after the header has travelled through the real
        // client, and the kind is still rateLimited.
        QTest::newRow("429 date") << 429 << QByteArray("{}") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT")
                                  << AppErrorKind::rateLimited << C() << S();
        QTest::newRow("403") << 403 << QByteArray(R"({"error":"access_policy_denied"})") << QByteArray()
                             << AppErrorKind::forbidden << C("access_policy_denied") << S();
        QTest::newRow("404") << 404 << QByteArray() << QByteArray() << AppErrorKind::notFound << C() << S();
        QTest::newRow("409") << 409 << QByteArray(R"({"error":"folder_exists"})") << QByteArray()
                             << AppErrorKind::conflict << C("folder_exists") << S();
        QTest::newRow("410") << 410 << QByteArray() << QByteArray() << AppErrorKind::gone << C() << S();
        QTest::newRow("413") << 413 << QByteArray() << QByteArray() << AppErrorKind::payloadTooLarge << C()
                             << S();
        QTest::newRow("451") << 451 << QByteArray() << QByteArray() << AppErrorKind::policyBlocked << C()
                             << S();
        // The body is plain text, so there is no code, but the delay is still read because it
        // comes from a header.
        QTest::newRow("503 text, retry")
            << 503 << QByteArray("down") << QByteArray("3") << AppErrorKind::server << C() << S(3);
    }
    void convertsRealAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(AppErrorKind, kind);
        QFETCH(std::optional<QString>, code);
        QFETCH(std::optional<int>, seconds);
        // A new server for each row keeps the fault of one row from answering the next.
        LocalSuiteFixture suite;
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!retryAfter.isEmpty())
            headers.append({"retry-after", retryAfter});
        suite.addFault(fault(QStringLiteral("/api/v1/x"), status, body, headers));
        kit::HttpClient http{suite.origin()};
        // The call is expected to fail. outcomeOf hands back the exception as a value, so the test
        // can convert it outside any catch block.
        const auto outcome = outcomeOf(http.get(QStringLiteral("/api/v1/x")));
        QVERIFY(outcome.error);
        const AppError error = AppError::from(outcome.error);
        QCOMPARE(error.kind(), kind);
        QCOMPARE(error.statusCode(), status);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.retryAfterSeconds(), seconds);
        // The server's request id wins over any trace id in the body.
        QVERIFY(error.traceId().has_value());
        // Only the beginning is compared because the server makes up the rest of the id.
        QVERIFY(error.traceId()->startsWith(QStringLiteral("req-")));
    }

    // Three failures are provoked in turn: an answer that comes too late, a call cancelled halfway
    // and a server that is no longer there. None of them has a status, so the kind must come from
    // the transport error alone.
    void convertsTransportFailures()
    {
        LocalSuiteFixture suite;
        localsuite::FaultRule slow = fault(QStringLiteral("/api/v1/slow"), 200, "{}");
        // Kept back until both clients gave up: only their time-out or cancel ends the calls.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // Lets the held answer go even when a failed check leaves the function early. The guard is
        // declared after the server and so runs before the server is destroyed, which then has no
        // answer still waiting on the flag.
        const auto release = qScopeGuard([held] { held->store(false); });
        // The function shares ownership of the flag, so the server can go on calling it whatever
        // happens to this function's local variables.
        slow.holdWhile = [held] { return held->load(); };
        // The rule has to serve two calls, first the one that times out and then the one that is
        // cancelled.
        slow.count = -1;
        suite.addFault(slow);

        kit::HttpClient timing{suite.origin()};
        // The answer is held for longer than any fixed time, so this limit alone ends the call and
        // the result does not depend on the speed of the machine.
        timing.setReceiveTimeout(150ms);
        auto outcome = outcomeOf(timing.get(QStringLiteral("/api/v1/slow")));
        QCOMPARE(AppError::from(outcome.error).kind(), AppErrorKind::timeout);

        kit::HttpClient cancelling{suite.origin()};
        kit::HttpRequest request;
        request.path = QStringLiteral("/api/v1/slow");
        request.cancelToken = std::make_shared<kit::CancelToken>();
        // The call is already waiting when the cancel comes 100 ms later. With the token as the
        // timer's context, the timer is dropped if the token is destroyed first.
        QTimer::singleShot(100ms, request.cancelToken.get(), &kit::CancelToken::cancel);
        outcome = outcomeOf(cancelling.fetch(request));
        QCOMPARE(AppError::from(outcome.error).kind(), AppErrorKind::unknown);
        // The answer is released before the server is stopped, so that stopping does not have to
        // wait for it.
        held->store(false);

        suite.stop();
        // A new client on the same address finds nobody listening. This is the real form of the
        // connection error that the first table builds by hand.
        kit::HttpClient stopped{suite.origin()};
        outcome = outcomeOf(stopped.get(QStringLiteral("/api/v1/x")));
        const AppError network = AppError::from(outcome.error);
        QCOMPARE(network.kind(), AppErrorKind::network);
        QVERIFY(!network.statusCode());
        QCOMPARE(mailErrorMessage(network), QStringLiteral("Connexion impossible. Vérifiez votre réseau."));
    }
};

RZ_TEST_CLASS(AppErrorTest)
#include "app_error_test.moc"
