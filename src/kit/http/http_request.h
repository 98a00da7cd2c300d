// One request as the client and its interceptors see it. A plain value: copying it gives a
// request that can be sent again (multipart forms included).
#pragma once

#include "kit/http/http_headers.h"
#include "kit/http/multipart_form.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace kit {

class CancelToken;

// Query parameters in the order given; values are raw text (the client form-encodes them).
using QueryParams = QList<std::pair<QString, QString>>;

enum class ResponseType {
    json,  // body decoded as JSON (an empty body gives null; text that is not JSON stays text)
    text,  // body read as UTF-8 text
    bytes, // body kept as bytes only
};

struct HttpRequest {
    QByteArray method = "GET";
    // As the caller wrote it: relative to the base URL, or an absolute http(s) URL. It may
    // carry its own "?query"; ids inside it are already percent-encoded.
    QString path;
    QueryParams query;
    // Set by the client before the interceptors run: its base URL and the full URI.
    // A request whose `url` is already set (a replay) keeps it.
    QUrl baseUrl;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // When set, the body is this file's content, read piece by piece while the request goes
    // out (`body` is then ignored) with its size as Content-Length. The file is opened again
    // for every sending, so a replay after a renewal sends it whole.
    std::optional<QString> bodyFile;
    std::optional<MultipartForm> multipart;
    ResponseType responseType = ResponseType::json;
    // When set, a successful answer's body is written here as it arrives instead of being
    // kept in the response. Error answers are never written to it.
    std::shared_ptr<QIODevice> sink;
    // Absent: the client's own settings.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::shared_ptr<CancelToken> cancelToken;
};

} // namespace kit
