#pragma once

#include "kit/http/http_headers.h"

#include <QByteArray>
#include <QJsonValue>
#include <QUrl>

namespace kit {

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QUrl url;
    // The raw body (empty when it was streamed into the request's sink).
    QByteArray body;
    // The decoded body: JSON when the body parses as JSON, otherwise its text; null for an
    // empty body. Error answers are decoded the same way whatever the response type.
    QJsonValue data;
};

} // namespace kit
