// The HTTP client every REST call goes through: one QNetworkAccessManager, a base URL,
// default headers, connect and receive time-outs built with timers, and a chain of
// interceptors. Any 2xx answer is a success; everything else is thrown as kit::HttpError.
#pragma once

#include "kit/http/http_error.h"
#include "kit/http/http_interceptor.h"
#include "kit/http/http_request.h"
#include "kit/http/http_response.h"
#include "kit/ordered_json.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace kit {

class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kDefaultReceiveTimeout{30'000};

    // What a client starts with: kDefaultConnectTimeout and kDefaultReceiveTimeout unless a
    // test program that runs against a local server on a starved machine sets longer ones, so
    // that a slow turn of its own event loop is not taken for a server that does not answer.
    static std::chrono::milliseconds defaultConnectTimeout();
    static std::chrono::milliseconds defaultReceiveTimeout();
    static void setDefaultTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive);

    explicit HttpClient(QUrl baseUrl = {}, HttpHeaders headers = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    QUrl baseUrl() const { return baseUrl_; }
    void setBaseUrl(QUrl url) { baseUrl_ = std::move(url); }

    // Sent on every request; a header the request sets itself wins.
    const HttpHeaders &headers() const { return headers_; }
    void setHeader(const QString &name, const QString &value) { headers_.set(name, value); }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>> &interceptors() const { return interceptors_; }

    // Connect: from the start until the request is on the wire. Receive: the longest
    // silence while waiting for or reading the answer.
    std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
    void setConnectTimeout(std::chrono::milliseconds t) { connectTimeout_ = t; }
    std::chrono::milliseconds receiveTimeout() const { return receiveTimeout_; }
    void setReceiveTimeout(std::chrono::milliseconds t) { receiveTimeout_ = t; }

    // Runs the request hooks, sends, and on failure runs the error hooks. Throws HttpError
    // (or whatever an interceptor threw).
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

    QCoro::Task<HttpResponse> get(QString path, QueryParams query = {});
    // A request with an optional JSON body (sent as "application/json").
    QCoro::Task<HttpResponse> request(QByteArray method, QString path,
                                      std::optional<OrderedJson> json = std::nullopt, QueryParams query = {});

    // The full URI of `path` (relative to the base URL or absolute) with `query` appended
    // form-encoded after any query the path already carries.
    QUrl resolve(const QString &path, const QueryParams &query = {}) const;

    // Form encoding of query pairs: UTF-8, a space becomes "+", everything but
    // A-Z a-z 0-9 - . _ ~ is percent-encoded.
    static QByteArray encodeQuery(const QueryParams &query);

private:
    QCoro::Task<HttpResponse> fetchUnheld(HttpRequest request);
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QNetworkAccessManager &manager();

    QUrl baseUrl_;
    HttpHeaders headers_;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
    std::chrono::milliseconds connectTimeout_ = defaultConnectTimeout();
    std::chrono::milliseconds receiveTimeout_ = defaultReceiveTimeout();
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// Whether two URLs share scheme, host and port (the default port of the scheme counts).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace kit
