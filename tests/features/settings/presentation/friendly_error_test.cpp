// The reason said when the server refuses a request on the accounts panel: the server's own
// words when its answer carries them, a sentence of ours otherwise.
#include "core/error/app_error.h"
#include "features/settings/presentation/connected_accounts_section.h"
#include "kit/http/http_error.h"
#include "support/english_catalogue.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// The error a repository lets through for an answer of `status` with `body`; no answer at
// all when `body` is null.
AppError refusal(int status, const QByteArray &body)
{
    // The request is the same for each row, so the outcome depends on the status and body alone.
    kit::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("http://127.0.0.1/api/v1/accounts/acc-2/shared-mailboxes"));
    // A null QByteArray also counts as empty, so this test has to come before the isEmpty() one
    // below. QByteArray() ends here as a connection error without a response, while QByteArray("")
    // goes on as an answer with an empty body.
    if (body.isNull())
        return AppError::from(kit::HttpError(kit::HttpErrorType::connectionError, request));
    kit::HttpResponse response;
    response.statusCode = status;
    response.body = body;
    // Text that is not JSON gives a null document, neither object nor array, so "Bad gateway" ends
    // up as a plain string value in response.data.
    const QJsonDocument json = QJsonDocument::fromJson(body);
    response.data = json.isObject()  ? QJsonValue(json.object())
                    : json.isArray() ? QJsonValue(json.array())
                                     : QJsonValue(QString::fromUtf8(body));
    // An empty body would otherwise become an empty string above; it is turned into a JSON null
    // instead.
    if (body.isEmpty())
        response.data = QJsonValue();
    return AppError::from(kit::HttpError(kit::HttpErrorType::badResponse, request, response));
}

} // namespace

class FriendlyErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void friendlyError_data();
    void friendlyError();
};

// Each row gives a status, a body and the sentence expected for them. The column names and types
// must match the QFETCH calls in friendlyError().
void FriendlyErrorTest::friendlyError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("said");
    // Taken from the catalogue, so rewording that sentence does not break the rows that expect it.
    const QString ours = english().accountServerRefused();
    QTest::newRow("errors[0].message") << 404 << QByteArray(R"({"errors":[{"message":"Mailbox not found"}]})")
                                       << QStringLiteral("Mailbox not found");
    QTest::newRow("message before clientMessage")
        << 409 << QByteArray(R"({"errors":[{"clientMessage":"Deja partagee","message":"Already shared"}]})")
        << QStringLiteral("Already shared");
    // The first entry has no text to show, and the "Second" of the next entry must not be used in
    // its place.
    QTest::newRow("only the first entry")
        << 400 << QByteArray(R"({"errors":[{"code":"x"},{"message":"Second"}]})") << ours;
    QTest::newRow("clientMessage") << 400
                                   << QByteArray(R"({"errors":[{"clientMessage":"Adresse inconnue"}]})")
                                   << QStringLiteral("Adresse inconnue");
    // A null message counts as absent, so clientMessage is used. Compare the "empty message" row,
    // where "" counts as present and leads to our own sentence although clientMessage has a text.
    QTest::newRow("null message") << 400
                                  << QByteArray(R"({"errors":[{"message":null,"clientMessage":"Refusee"}]})")
                                  << QStringLiteral("Refusee");
    QTest::newRow("null message, no clientMessage")
        << 400 << QByteArray(R"({"errors":[{"message":null}]})") << ours;
    QTest::newRow("empty message") << 400
                                   << QByteArray(R"({"errors":[{"message":"","clientMessage":"Refusee"}]})")
                                   << ours;
    QTest::newRow("message not a text") << 400 << QByteArray(R"({"errors":[{"message":42}]})") << ours;
    QTest::newRow("empty array") << 400 << QByteArray(R"({"errors":[]})") << ours;
    // The object holds a message, but it must not be read as if it were an entry of the array.
    QTest::newRow("errors not an array") << 400 << QByteArray(R"({"errors":{"message":"Nope"}})") << ours;
    QTest::newRow("entry not an object") << 400 << QByteArray(R"({"errors":["Mailbox not found"]})") << ours;
    QTest::newRow("body not an object") << 400 << QByteArray(R"([{"message":"Nope"}])") << ours;
    QTest::newRow("body a text") << 502 << QByteArray("Bad gateway") << ours;
    QTest::newRow("the server's usual error body")
        << 409 << QByteArray(R"({"code":"conflict","error":"Conflict"})") << ours;
    QTest::newRow("empty body") << 500 << QByteArray("") << ours;
    // The status 0 is never read: refusal() returns on the null body before using it.
    QTest::newRow("no answer") << 0 << QByteArray() << ours;
}

void FriendlyErrorTest::friendlyError()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, said);
    QCOMPARE(ConnectedAccountsSection::friendlyError(english(), refusal(status, body)), said);
}

RZ_TEST_CLASS(FriendlyErrorTest)
#include "friendly_error_test.moc"
