// An answer of the local suite server, built by a handler and written by the server
// (which adds content-length, x-request-id and, in error bodies, the traceId).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace localsuite {

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, lower-case names
    std::optional<QJsonObject> errorBody;         // serialised when sent, with "traceId" added

    // {"data": value}: every ordinary answer of the API.
    static Response data(const QJsonValue &value, int status = 200);
    static Response created(const QJsonValue &value) { return data(value, 201); }
    static Response noContent();
    // A JSON object or array without the envelope (manifest, channel pages).
    static Response json(const QJsonValue &value, int status = 200);
    static Response raw(const QByteArray &body, const QByteArray &contentType, int status = 200);
    // {"error": code, "message": ..., "traceId": ...}; a code that is not lower-case snake
    // case travels in "code" instead (the client reads "error" only when it is).
    static Response error(int status, const QString &code, const QString &message,
                          const QJsonObject &extra = {});

    Response &withHeader(const QByteArray &name, const QByteArray &value);
};

} // namespace localsuite
