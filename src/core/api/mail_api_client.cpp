/*
 * Turns a call into one HTTP request, awaits the shared client and checks the shape of the answer.
 * The JSON verbs funnel into sendJson and both form uploads into postFilePart, so headers and
 * checks stay in one place. The JSON methods hand back the whole answer object; the free functions
 * at the end unwrap its "data" member and differ in how they treat a missing or null one.
 * Transport failures leave fetch as exceptions and reach the caller unconverted.
 */
#include "core/api/mail_api_client.h"

#include "core/error/app_error.h"
#include "kit/http/multipart_form.h"

#include <QSaveFile>

#include <stdexcept>

namespace {

QJsonObject objectOrMalformed(const QJsonValue &data)
{
    // Null and undefined both stand for an empty answer; an array, text or number is refused
    // below.
    if (data.isNull() || data.isUndefined())
        return {};
    if (!data.isObject())
        throw AppError::malformedResponse();
    return data.toObject();
}

} // namespace

MailApiClient::MailApiClient(std::shared_ptr<kit::HttpClient> http) : http_(std::move(http)) {}

QCoro::Task<QJsonObject> MailApiClient::sendJson(QByteArray method, QString path, QueryParams query,
                                                 std::optional<kit::OrderedJson> body,
                                                 std::optional<QString> idempotencyKey)
{
    kit::HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    // Content-Type is set only along with a body, so the GET and DELETE calls go out without it.
    if (body) {
        request.body = body->toJson();
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    }
    if (idempotencyKey)
        request.headers.set(QStringLiteral("Idempotency-Key"), *idempotencyKey);
    const kit::HttpResponse response = co_await http_->fetch(std::move(request));
    co_return objectOrMalformed(response.data);
}

QCoro::Task<QJsonObject> MailApiClient::getJson(QString path, QueryParams query)
{
    co_return co_await sendJson("GET", std::move(path), std::move(query), std::nullopt, std::nullopt);
}

QCoro::Task<QJsonObject> MailApiClient::postJson(QString path, kit::OrderedJson body,
                                                 std::optional<QString> idempotencyKey)
{
    co_return co_await sendJson("POST", std::move(path), {}, std::move(body), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> MailApiClient::putJson(QString path, kit::OrderedJson body)
{
    co_return co_await sendJson("PUT", std::move(path), {}, std::move(body), std::nullopt);
}

QCoro::Task<QJsonObject> MailApiClient::patchJson(QString path, kit::OrderedJson body)
{
    co_return co_await sendJson("PATCH", std::move(path), {}, std::move(body), std::nullopt);
}

QCoro::Task<QJsonObject> MailApiClient::deleteJson(QString path)
{
    co_return co_await sendJson("DELETE", std::move(path), {}, std::nullopt, std::nullopt);
}

QCoro::Task<> MailApiClient::deleteRequest(QString path, QueryParams query)
{
    kit::HttpRequest request;
    request.method = "DELETE";
    request.path = std::move(path);
    request.query = std::move(query);
    // The answer is requested as bytes and dropped, so its shape cannot make the call fail; a
    // transport error still throws.
    request.responseType = kit::ResponseType::bytes;
    co_await http_->fetch(std::move(request));
}

QCoro::Task<QJsonObject> MailApiClient::postMultipart(QString path, QByteArray bytes,
                                                      std::optional<QString> contentType, QString fileName,
                                                      QueryParams query)
{
    kit::MultipartPart part;
    part.bytes = std::move(bytes);
    part.fileName = std::move(fileName);
    // This method is no coroutine: it moves its arguments into postFilePart's by-value parameters,
    // so nothing refers to this frame once the task is returned.
    return postFilePart(std::move(path), std::move(part), std::move(contentType), std::move(query));
}

QCoro::Task<QJsonObject> MailApiClient::postMultipartFile(QString path, QString localPath, QString fileName,
                                                          std::optional<QString> contentType,
                                                          QueryParams query)
{
    kit::MultipartPart part;
    part.sourceFile = std::move(localPath);
    part.fileName = std::move(fileName);
    return postFilePart(std::move(path), std::move(part), std::move(contentType), std::move(query));
}

QCoro::Task<QJsonObject> MailApiClient::postFilePart(QString path, kit::MultipartPart part,
                                                     std::optional<QString> contentType, QueryParams query)
{
    // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the call
    // itself.
    if (contentType && !kit::isValidMediaType(*contentType))
        throw std::invalid_argument("not a media type: " + contentType->toStdString());
    kit::HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.query = std::move(query);
    // Set here rather than by the two callers, so the form field has the same name whichever
    // source fills the part.
    part.name = QStringLiteral("file");
    if (contentType)
        part.contentType = contentType->trimmed();
    request.multipart = kit::MultipartForm{{part}};
    const kit::HttpResponse response = co_await http_->fetch(std::move(request));
    co_return objectOrMalformed(response.data);
}

QCoro::Task<> MailApiClient::downloadTo(QString path, QString localPath)
{
    // QSaveFile writes to its own uniquely named temporary file in the target's folder and
    // renames it over the target on commit, so concurrent downloads never interleave.
    auto file = std::make_shared<QSaveFile>(localPath);
    if (!file->open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the download: " + file->errorString().toStdString());
    kit::HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    request.responseType = kit::ResponseType::bytes;
    // The request shares ownership of the file, while this frame keeps its own pointer to commit
    // or cancel after the fetch.
    request.sink = file;
    try {
        co_await http_->fetch(std::move(request));
    } catch (...) {
        // Cancelling first makes the commit below fail on purpose and drop what was written.
        // Without it, commit() would rename a partial download over the target.
        file->cancelWriting();
        file->commit(); // discards the temporary file
        throw;
    }
    // A false result also covers a write that failed earlier during the streaming, so the target
    // is replaced only by complete content.
    if (!file->commit())
        throw std::runtime_error("cannot save the download: " + file->errorString().toStdString());
}

QCoro::Task<QString> MailApiClient::getText(QString path)
{
    kit::HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    request.responseType = kit::ResponseType::text;
    const kit::HttpResponse response = co_await http_->fetch(std::move(request));
    // Invalid UTF-8 does not fail here: the bad bytes become replacement characters.
    co_return QString::fromUtf8(response.body);
}

QCoro::Task<QJsonObject> MailApiClient::postFile(QString localPath, QueryParams query)
{
    kit::HttpRequest request;
    request.method = "POST";
    request.path = QString::fromLatin1(kImportPath);
    request.query = std::move(query);
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.bodyFile = std::move(localPath);
    // Set on this request alone, so the client's other calls keep their shorter time-out; 600,000
    // ms is ten minutes.
    request.receiveTimeout = kImportReceiveTimeout;
    const kit::HttpResponse response = co_await http_->fetch(std::move(request));
    co_return objectOrMalformed(response.data);
}

QJsonObject dataMap(const QJsonObject &body)
{
    // A missing key reads as undefined, which is not an object, so absent, null and wrongly typed
    // data all throw.
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!data.isObject())
        throw AppError::malformedResponse();
    return data.toObject();
}

std::optional<QJsonObject> dataMapOrNull(const QJsonObject &body)
{
    // {} and {"data": null} give no value, {"data": {}} gives an empty object, and {"data": []}
    // throws.
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (data.isUndefined() || data.isNull())
        return std::nullopt;
    if (!data.isObject())
        throw AppError::malformedResponse();
    return data.toObject();
}

QJsonObject dataMapOrEmpty(const QJsonObject &body)
{
    // Only absent or null data becomes the empty object; a wrong type still throws from
    // dataMapOrNull.
    return dataMapOrNull(body).value_or(QJsonObject());
}

QJsonArray dataList(const QJsonObject &body, AbsentList absent)
{
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (data.isArray())
        return data.toArray();
    // The lenient mode excuses only a missing or null member: {"data": {}} is malformed in both
    // modes.
    if (absent == AbsentList::empty && (data.isUndefined() || data.isNull()))
        return {};
    throw AppError::malformedResponse();
}
