// The thin JSON client through which every repository calls the REST API, and the helpers
// that take the payload out of the answer's {"data": ...} envelope.
#pragma once

#include "kit/http/http_client.h"
#include "kit/http/multipart_form.h"
#include "kit/ordered_json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

using QueryParams = QList<std::pair<QString, QString>>; // order kept; values raw (the client encodes them)

class MailApiClient {
public:
    static constexpr const char *kImportPath = "/api/v1/mail-import/pst";
    static constexpr std::chrono::milliseconds kImportReceiveTimeout{600'000};

    explicit MailApiClient(std::shared_ptr<kit::HttpClient> http);

    const std::shared_ptr<kit::HttpClient> &http() const { return http_; }

    // Paths start with "/api/v1/"; build those holding ids with apiPath(). Transport errors
    // come through unchanged as kit::HttpError. An empty answer gives an empty object; an
    // answer that is not a JSON object is the malformed-answer AppError.
    QCoro::Task<QJsonObject> getJson(QString path, QueryParams query = {});
    QCoro::Task<QJsonObject> postJson(QString path, kit::OrderedJson body,
                                      std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<QJsonObject> putJson(QString path, kit::OrderedJson body);
    QCoro::Task<QJsonObject> patchJson(QString path, kit::OrderedJson body);
    QCoro::Task<QJsonObject> deleteJson(QString path);
    // DELETE whose answer is not read.
    QCoro::Task<> deleteRequest(QString path, QueryParams query = {});
    // POST of a form with one part "file". A content type that is not a media type fails
    // before anything is sent.
    QCoro::Task<QJsonObject> postMultipart(QString path, QByteArray bytes, std::optional<QString> contentType,
                                           QString fileName, QueryParams query = {});
    // The same form with the content read from `localPath` while it is sent (never whole).
    QCoro::Task<QJsonObject> postMultipartFile(QString path, QString localPath, QString fileName,
                                               std::optional<QString> contentType = std::nullopt,
                                               QueryParams query = {});
    // GET streamed into a temporary file beside `localPath`, renamed over it only when the
    // whole answer arrived: a failed download leaves an existing file as it was.
    QCoro::Task<> downloadTo(QString path, QString localPath);
    // GET read as text; "" for an empty body.
    QCoro::Task<QString> getText(QString path);
    // POST of a file's raw bytes to the import path, read from disk while they are sent (an
    // archive may be several gigabytes), with the file's size as Content-Length and a 600 s
    // receive time-out.
    QCoro::Task<QJsonObject> postFile(QString localPath, QueryParams query);

private:
    QCoro::Task<QJsonObject> sendJson(QByteArray method, QString path, QueryParams query,
                                      std::optional<kit::OrderedJson> body,
                                      std::optional<QString> idempotencyKey);
    // The form of postMultipart and postMultipartFile around `part` (its content and file name).
    QCoro::Task<QJsonObject> postFilePart(QString path, kit::MultipartPart part,
                                          std::optional<QString> contentType, QueryParams query);

    std::shared_ptr<kit::HttpClient> http_;
};

// The envelope helpers. Each throws AppError::malformedResponse() on a wrong shape.
QJsonObject dataMap(const QJsonObject &body);
std::optional<QJsonObject> dataMapOrNull(const QJsonObject &body);
QJsonObject dataMapOrEmpty(const QJsonObject &body);
// What dataList() makes of a body whose "data" is absent or null.
enum class AbsentList {
    malformed, // the answer is malformed
    empty,     // an empty list
};
QJsonArray dataList(const QJsonObject &body, AbsentList absent = AbsentList::malformed);
