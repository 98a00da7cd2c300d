/*
 * Builds the answers that handlers return. Ordinary bodies are serialised compactly at once, while
 * an error stays a JSON object in errorBody, because the server still has to add the traceId when
 * it sends it.
 */
#include "response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace localsuite {

Response Response::data(const QJsonValue &value, int status)
{
    Response r;
    r.status = status;
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), value}}).toJson(QJsonDocument::Compact);
    return r;
}

Response Response::noContent()
{
    Response r;
    r.status = 204;
    r.contentType.clear();
    return r;
}

Response Response::json(const QJsonValue &value, int status)
{
    Response r;
    r.status = status;
    // A value that is neither an array nor an object comes out as {}, since toObject() then gives
    // an empty object.
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

Response Response::raw(const QByteArray &body, const QByteArray &contentType, int status)
{
    Response r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

Response Response::error(int status, const QString &code, const QString &message, const QJsonObject &extra)
{
    static const QRegularExpression snake(QStringLiteral("^[a-z][a-z0-9_]*$"));
    QJsonObject body = extra;
    // "not_found" travels in "error", "NOT_FOUND" in "code". Both inserts come after the copy of
    // extra, so they replace keys of the same name in it.
    body.insert(snake.match(code).hasMatch() ? QStringLiteral("error") : QStringLiteral("code"), code);
    body.insert(QStringLiteral("message"), message);
    Response r;
    r.status = status;
    r.errorBody = body;
    return r;
}

Response &Response::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without looking for the name, so a second call with it adds a second header.
    headers.append({name.toLower(), value});
    return *this;
}

} // namespace localsuite
