#include "kit/http/http_client.h"

#include "kit/server_writes.h"

#include "kit/http/cancel_token.h"
#include "kit/run_aside.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <cstring>
#include <functional>
#include <memory>

namespace kit {

namespace {

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    return -1;
}

bool isAbsoluteHttp(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A body decoded as JSON when it is JSON (any value, not only objects and lists), else
// kept as text; an empty body is null.
QJsonValue decodeJsonOrText(const QByteArray &body)
{
    if (body.isEmpty())
        return QJsonValue(QJsonValue::Null);
    // An object or a list, the usual answer, is read as it stands; only a bare value (text,
    // number, boolean) needs the list around it that lets the parser take it.
    QJsonParseError error{};
    const QJsonDocument direct = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        if (direct.isObject())
            return direct.object();
        if (direct.isArray())
            return direct.array();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + body + QByteArray("]"), &error);
    if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
        return doc.array().at(0);
    return QJsonValue(QString::fromUtf8(body));
}

// From this size a body is read off the window's thread: a list the server sizes (thousands
// of accounts) would otherwise hold the window still while it is parsed.
constexpr qsizetype kDecodeAsideBytes = 256 * 1024;

QJsonValue decodeBody(const QByteArray &body, ResponseType type, bool success)
{
    if (!success)
        return decodeJsonOrText(body);
    switch (type) {
    case ResponseType::json:
        return decodeJsonOrText(body);
    case ResponseType::text:
        return QJsonValue(QString::fromUtf8(body));
    case ResponseType::bytes:
        return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(QJsonValue::Null);
}

HttpErrorType typeOfNetworkError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::SslHandshakeFailedError)
        return HttpErrorType::badCertificate;
    if (error == QNetworkReply::OperationCanceledError)
        return HttpErrorType::cancelled;
    // The connection closed before any answer and the request was not sent again (OneShotBody).
    if (error == QNetworkReply::ContentReSendError)
        return HttpErrorType::connectionError;
    // 1..99 are connection-level failures, 101..199 proxy failures.
    if (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        return HttpErrorType::connectionError;
    return HttpErrorType::other;
}

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString quotedFormValue(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QString());
    v.replace(QLatin1Char('"'), QLatin1String("%22"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// The form as "multipart/form-data" bytes under `boundary`. Written here rather than by
// QHttpMultiPart so that the body can go through OneShotBody like any other.
QByteArray encodeMultipart(const MultipartForm &form, const QByteArray &boundary)
{
    QByteArray out;
    for (const auto &p : form.parts) {
        QString disposition = QStringLiteral("form-data; name=") + quotedFormValue(p.name);
        if (p.fileName)
            disposition += QStringLiteral("; filename=") + quotedFormValue(*p.fileName);
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: " + disposition.toUtf8() + "\r\n";
        if (p.contentType)
            out += "Content-Type: " + p.contentType->toUtf8() + "\r\n";
        out += "\r\n";
        out += p.bytes;
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// A body read from disk as the request goes out (a multipart form with file parts, or one
// file sent as it is): headers and separators are kept as bytes, the files are opened when
// the body is built and read in the pieces the network layer asks for. Its size is known up front (Content-Length).
// Rewinding is allowed only when `rewindable` (the same rule as OneShotBody).
class StreamedMultipartBody : public QIODevice {
public:
    struct Segment {
        QByteArray bytes;
        std::shared_ptr<QFile> file; // set: the segment is this file's content
        qint64 size = 0;
    };

    StreamedMultipartBody(QList<Segment> segments, bool rewindable, QObject *parent)
        : QIODevice(parent), segments_(std::move(segments)), rewindable_(rewindable)
    {
        for (const Segment &s : segments_)
            total_ += s.size;
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return total_; }
    // Going back to the start before any of the body was read repeats nothing the server could
    // have acted on, so it is allowed even when a re-send is not.
    bool reset() override { return (rewindable_ || pos() == 0) && QIODevice::reset(); }
    bool seek(qint64 pos) override
    {
        if (pos != this->pos() && !rewindable_)
            return false;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 at = pos();
        qint64 done = 0;
        qint64 start = 0;
        for (const Segment &s : segments_) {
            if (done >= maxSize)
                break;
            const qint64 end = start + s.size;
            if (at < end) {
                const qint64 offset = at - start;
                const qint64 n = qMin(maxSize - done, s.size - offset);
                if (s.file) {
                    if (!s.file->seek(offset))
                        return -1;
                    const qint64 got = s.file->read(data + done, n);
                    if (got != n)
                        return -1; // the file changed under us: fail rather than send a wrong body
                } else {
                    memcpy(data + done, s.bytes.constData() + offset, size_t(n));
                }
                done += n;
                at += n;
            }
            start = end;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QList<Segment> segments_;
    qint64 total_ = 0;
    bool rewindable_;
};

bool hasFilePart(const MultipartForm &form)
{
    return std::any_of(form.parts.cbegin(), form.parts.cend(),
                       [](const MultipartPart &p) { return p.sourceFile.has_value(); });
}

// The same layout as encodeMultipart, with file parts left on disk. Null when a file
// cannot be opened.
StreamedMultipartBody *streamMultipart(const MultipartForm &form, const QByteArray &boundary, bool rewindable,
                                       QString *failure)
{
    QList<StreamedMultipartBody::Segment> segments;
    QByteArray pending;
    for (const auto &p : form.parts) {
        QString disposition = QStringLiteral("form-data; name=") + quotedFormValue(p.name);
        if (p.fileName)
            disposition += QStringLiteral("; filename=") + quotedFormValue(*p.fileName);
        pending += "--" + boundary + "\r\n";
        pending += "Content-Disposition: " + disposition.toUtf8() + "\r\n";
        if (p.contentType)
            pending += "Content-Type: " + p.contentType->toUtf8() + "\r\n";
        pending += "\r\n";
        if (p.sourceFile) {
            auto file = std::make_shared<QFile>(*p.sourceFile);
            if (!file->open(QIODevice::ReadOnly)) {
                *failure = file->errorString();
                return nullptr;
            }
            segments << StreamedMultipartBody::Segment{pending, nullptr, pending.size()};
            pending.clear();
            segments << StreamedMultipartBody::Segment{{}, file, file->size()};
        } else {
            pending += p.bytes;
        }
        pending += "\r\n";
    }
    pending += "--" + boundary + "--\r\n";
    segments << StreamedMultipartBody::Segment{pending, nullptr, pending.size()};
    return new StreamedMultipartBody(std::move(segments), rewindable, nullptr);
}

QByteArray newBoundary()
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray boundary("boundary_.oOo._");
    for (int i = 0; i < 32; ++i)
        boundary += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return boundary;
}

// POST and PATCH may create or change something twice when sent twice. Qt's HTTP layer sends
// a request again by itself when its connection closes before any answer (after rewinding
// the body); a request whose "Idempotency-Key" lets the server recognise a repeat can stand
// that, the others must fail instead and be left to the caller's own retry policy.
bool mustNotBeResent(const HttpRequest &request)
{
    const bool idempotentMethod = request.method != "POST" && request.method != "PATCH";
    return !idempotentMethod && !request.headers.contains(QStringLiteral("Idempotency-Key"));
}

// A request body that refuses to rewind: the only way to stop the re-send above, which Qt
// makes only after rewinding the body successfully. The request then fails with
// ContentReSendError. (Qt also rewinds to follow a 307 or 308 answer; the API does not
// answer these calls so.)
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), bytes_(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMax<qint64>(0, qMin(maxSize, qint64(bytes_.size()) - pos()));
        if (n > 0)
            memcpy(data, bytes_.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
};

bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

// Watches one reply for what its own error code does not tell: the connect and receive
// time-outs, a refused redirect, the caller's cancel and a failing sink. It also collects the
// answer's bytes (into the sink for a success when there is one). Its slots live on the reply
// and hold it by shared pointer, so they can never outlive what they touch.
struct ReplyWatch {
    std::optional<HttpErrorType> timeout;
    bool cancelled = false;
    std::optional<QUrl> refusedRedirect;
    QString sinkError;
    QByteArray buffer;

    QTimer *connectTimer = nullptr;
    QTimer *receiveTimer = nullptr;
    std::function<void()> drain;

    // Stops the timers and takes the last bytes, once the reply finished.
    void settle()
    {
        connectTimer->stop();
        receiveTimer->stop();
        drain();
    }
};

void armTimers(QNetworkReply *raw, const std::shared_ptr<ReplyWatch> &watch,
               std::chrono::milliseconds connectMs, std::chrono::milliseconds receiveMs)
{
    auto *connectTimer = new QTimer(raw);
    auto *receiveTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    receiveTimer->setSingleShot(true);
    watch->connectTimer = connectTimer;
    watch->receiveTimer = receiveTimer;

    // Mark a time-out before aborting, so it is not taken for a cancel.
    QObject::connect(connectTimer, &QTimer::timeout, raw, [raw, watch] {
        if (!raw->isFinished()) {
            watch->timeout = HttpErrorType::connectionTimeout;
            raw->abort();
        }
    });
    QObject::connect(receiveTimer, &QTimer::timeout, raw, [raw, watch] {
        if (!raw->isFinished()) {
            watch->timeout = HttpErrorType::receiveTimeout;
            raw->abort();
        }
    });
    auto activity = [connectTimer, receiveTimer, receiveMs] {
        connectTimer->stop();
        if (receiveMs.count() > 0)
            receiveTimer->start(receiveMs);
    };
    QObject::connect(raw, &QNetworkReply::requestSent, raw, activity);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, activity);
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [activity](qint64 sent, qint64) {
        if (sent > 0)
            activity();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, activity);
    if (connectMs.count() > 0)
        connectTimer->start(connectMs);
}

void collectAnswer(QNetworkReply *raw, const std::shared_ptr<ReplyWatch> &watch,
                   std::shared_ptr<QIODevice> sink)
{
    watch->drain = [raw, watch = std::weak_ptr<ReplyWatch>(watch), sink] {
        const auto w = watch.lock();
        if (!w || !raw->isOpen())
            return; // aborted
        const QByteArray chunk = raw->readAll();
        if (chunk.isEmpty())
            return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (sink && isSuccessStatus(status)) {
            if (!w->sinkError.isEmpty())
                return;
            if (sink->write(chunk) != chunk.size()) {
                w->sinkError = sink->errorString();
                raw->abort();
            }
        } else {
            w->buffer += chunk;
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [watch] { watch->drain(); });
}

// Redirects are followed one by one, and only where nothing leaks: never from https to
// anything else, never out of http(s), and a bearer never to another origin.
void checkRedirects(QNetworkReply *raw, const std::shared_ptr<ReplyWatch> &watch, const HttpRequest &request)
{
    const QUrl origin = request.url;
    const bool carriesBearer = request.headers.contains(QStringLiteral("Authorization"));
    QObject::connect(raw, &QNetworkReply::redirected, raw,
                     [raw, watch, origin, carriesBearer](const QUrl &target) {
                         const bool downgrade
                             = origin.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                               && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
                         const bool httpTarget = isAbsoluteHttp(target.toString());
                         if (downgrade || !httpTarget || (carriesBearer && !sameOrigin(origin, target))) {
                             watch->refusedRedirect = target;
                             raw->abort();
                             return;
                         }
                         Q_EMIT raw->redirectAllowed();
                     });
}

void followCancel(QNetworkReply *raw, const std::shared_ptr<ReplyWatch> &watch,
                  const std::shared_ptr<CancelToken> &cancelToken)
{
    if (!cancelToken)
        return;
    QObject::connect(cancelToken.get(), &CancelToken::cancelled, raw, [raw, watch] {
        if (!raw->isFinished()) {
            watch->cancelled = true;
            raw->abort();
        }
    });
}

std::shared_ptr<ReplyWatch> watchReply(QNetworkReply *raw, const HttpRequest &request,
                                       std::chrono::milliseconds connectMs,
                                       std::chrono::milliseconds receiveMs)
{
    auto watch = std::make_shared<ReplyWatch>();
    armTimers(raw, watch, connectMs, receiveMs);
    collectAnswer(raw, watch, request.sink);
    checkRedirects(raw, watch, request);
    followCancel(raw, watch, request.cancelToken);
    return watch;
}

QNetworkRequest networkRequestFor(const HttpRequest &request)
{
    QNetworkRequest qrequest(request.url);
    qrequest.setTransferTimeout(0);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::UserVerifiedRedirectPolicy);
    // The API authenticates with bearers only: no cookie is kept or sent.
    qrequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : request.headers.entries())
        qrequest.setRawHeader(name.toUtf8(), value.toUtf8());
    return qrequest;
}

// The answer as the reply holds it, when there was one (a status line).
std::optional<HttpResponse> responseOf(QNetworkReply &reply, const ReplyWatch &watch, ResponseType type,
                                       std::optional<QJsonValue> decoded)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    HttpResponse r;
    r.statusCode = status.toInt();
    for (const auto &[name, value] : reply.rawHeaderPairs())
        r.headers.add(QString::fromLatin1(name), QString::fromUtf8(value));
    r.url = reply.url();
    r.body = watch.buffer;
    r.data = decoded ? std::move(*decoded) : decodeBody(r.body, type, isSuccessStatus(r.statusCode));
    return r;
}

// The success, or the failure to throw: what the watch saw first, then the answer's
// status, then the transport's own error.
HttpResponse outcomeOf(QNetworkReply &reply, const ReplyWatch &watch, const HttpRequest &request,
                       std::chrono::milliseconds connectMs, std::chrono::milliseconds receiveMs,
                       std::optional<QJsonValue> decoded)
{
    std::optional<HttpResponse> response = responseOf(reply, watch, request.responseType, std::move(decoded));
    const QNetworkReply::NetworkError error = reply.error();
    if (watch.timeout)
        throw HttpError(*watch.timeout, request, std::nullopt,
                        *watch.timeout == HttpErrorType::connectionTimeout
                            ? QStringLiteral("No connection within %1 ms").arg(connectMs.count())
                            : QStringLiteral("No answer within %1 ms").arg(receiveMs.count()));
    if (watch.cancelled)
        throw HttpError(HttpErrorType::cancelled, request, std::nullopt,
                        QStringLiteral("The request was cancelled"));
    if (watch.refusedRedirect)
        throw HttpError(HttpErrorType::badResponse, request, response,
                        QStringLiteral("Redirect refused to ")
                            + watch.refusedRedirect
                                  ->adjusted(QUrl::RemoveQuery | QUrl::RemovePath | QUrl::RemoveUserInfo)
                                  .toString());
    if (!watch.sinkError.isEmpty())
        throw HttpError(HttpErrorType::other, request, response,
                        QStringLiteral("Could not write the answer: ") + watch.sinkError);

    if (response && !(isSuccessStatus(response->statusCode) && isTransportFailure(error))) {
        if (isSuccessStatus(response->statusCode))
            return std::move(*response);
        throw HttpError(HttpErrorType::badResponse, request, response,
                        QStringLiteral("Status %1").arg(response->statusCode));
    }
    if (error == QNetworkReply::NoError && response)
        return std::move(*response);
    throw HttpError(typeOfNetworkError(error), request, std::nullopt, reply.errorString());
}

} // namespace

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty())
        return false;
    const QString sa = a.scheme().toLower();
    const QString sb = b.scheme().toLower();
    return sa == sb && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(sa)) == b.port(defaultPort(sb));
}

namespace {

std::atomic<qint64> defaultConnectMs{HttpClient::kDefaultConnectTimeout.count()};
std::atomic<qint64> defaultReceiveMs{HttpClient::kDefaultReceiveTimeout.count()};

} // namespace

std::chrono::milliseconds HttpClient::defaultConnectTimeout()
{
    return std::chrono::milliseconds(defaultConnectMs.load());
}

std::chrono::milliseconds HttpClient::defaultReceiveTimeout()
{
    return std::chrono::milliseconds(defaultReceiveMs.load());
}

void HttpClient::setDefaultTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
{
    defaultConnectMs = connect.count();
    defaultReceiveMs = receive.count();
}

HttpClient::HttpClient(QUrl baseUrl, HttpHeaders headers)
    : baseUrl_(std::move(baseUrl)), headers_(std::move(headers))
{}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    interceptors_.push_back(std::move(interceptor));
}

QNetworkAccessManager &HttpClient::manager()
{
    if (!manager_) {
        manager_ = std::make_unique<QNetworkAccessManager>();
        // Redirects are checked one by one (see send()).
        manager_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return *manager_;
}

QByteArray HttpClient::encodeQuery(const QueryParams &query)
{
    QByteArray out;
    for (const auto &[name, value] : query) {
        if (!out.isEmpty())
            out += '&';
        out += name.toUtf8().toPercentEncoding(QByteArrayLiteral(" ")).replace(' ', '+');
        out += '=';
        out += value.toUtf8().toPercentEncoding(QByteArrayLiteral(" ")).replace(' ', '+');
    }
    return out;
}

QUrl HttpClient::resolve(const QString &path, const QueryParams &query) const
{
    QString full;
    if (isAbsoluteHttp(path) || baseUrl_.isEmpty()) {
        full = path;
    } else {
        QString base = QString::fromUtf8(baseUrl_.toEncoded());
        if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
            base.chop(1);
        else if (!base.endsWith(QLatin1Char('/')) && !path.isEmpty() && !path.startsWith(QLatin1Char('/'))
                 && !path.startsWith(QLatin1Char('?')))
            base += QLatin1Char('/');
        full = base + path;
    }
    // A path may carry its own query; QUrl::setPath would encode its "?", so split first.
    const qsizetype mark = full.indexOf(QLatin1Char('?'));
    QString query0 = mark >= 0 ? full.mid(mark + 1) : QString();
    QUrl url(mark >= 0 ? full.left(mark) : full, QUrl::TolerantMode);
    const QByteArray extra = encodeQuery(query);
    if (!extra.isEmpty())
        query0 = query0.isEmpty() ? QString::fromLatin1(extra)
                                  : query0 + QLatin1Char('&') + QString::fromLatin1(extra);
    if (mark >= 0 || !extra.isEmpty())
        url.setQuery(query0, QUrl::TolerantMode);
    return url;
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, QueryParams query)
{
    HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    request.query = std::move(query);
    co_return co_await fetch(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::request(QByteArray method, QString path,
                                              std::optional<OrderedJson> json, QueryParams query)
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    if (json) {
        request.body = json->toJson();
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    }
    co_return co_await fetch(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    // The dialog whose input started a write holds it until the answer, unless the write may
    // take minutes: an upload, or an answer allowed longer than the usual wait (the default in
    // force, which a test run may lengthen).
    const bool lasting = request.bodyFile || (request.multipart && hasFilePart(*request.multipart))
                         || request.receiveTimeout.value_or(receiveTimeout_) > defaultReceiveTimeout();
    // Named by its path alone: a query or a host's user part has no place in the log.
    ServerWrites::Write write = ServerWrites::begin(request.method,
                                                    request.url.isEmpty() ? QUrl(request.path).path()
                                                                          : request.url.path(),
                                                    lasting);
    try {
        co_return co_await fetchUnheld(std::move(request));
    } catch (...) {
        write.fail(std::current_exception());
        throw;
    }
}

QCoro::Task<HttpResponse> HttpClient::fetchUnheld(HttpRequest request)
{
    if (request.url.isEmpty()) {
        request.baseUrl = baseUrl_;
        request.url = resolve(request.path, request.query);
    }
    HttpHeaders headers = headers_;
    headers.merge(request.headers);
    request.headers = std::move(headers);
    if (!request.connectTimeout)
        request.connectTimeout = connectTimeout_;
    if (!request.receiveTimeout)
        request.receiveTimeout = receiveTimeout_;

    // A copy, so an interceptor added while this call runs does not disturb it.
    const auto chain = interceptors_;
    for (const auto &interceptor : chain) {
        RequestStep step = co_await interceptor->onRequest(std::move(request));
        if (auto *resolved = std::get_if<HttpResponse>(&step))
            co_return std::move(*resolved);
        request = std::get<HttpRequest>(std::move(step));
    }

    std::optional<HttpError> failure;
    try {
        co_return co_await send(request);
    } catch (const HttpError &e) {
        failure = e;
    }

    HttpError error = std::move(*failure);
    for (const auto &interceptor : chain) {
        ErrorStep step = co_await interceptor->onError(error);
        if (auto *resolved = std::get_if<HttpResponse>(&step))
            co_return std::move(*resolved);
        error = std::get<HttpError>(std::move(step));
    }
    throw error;
}

namespace {

QNetworkReply *startReply(QNetworkAccessManager &manager, const HttpRequest &request)
{
    QNetworkRequest qrequest = networkRequestFor(request);
    QByteArray bytes = request.body;
    if (request.multipart) {
        const QByteArray boundary = newBoundary();
        if (!request.headers.contains(QStringLiteral("Content-Type")))
            qrequest.setRawHeader("Content-Type", "multipart/form-data; boundary=\"" + boundary + '"');
        if (!request.headers.contains(QStringLiteral("MIME-Version")))
            qrequest.setRawHeader("MIME-Version", "1.0");
        if (hasFilePart(*request.multipart)) {
            QString failure;
            StreamedMultipartBody *body = streamMultipart(*request.multipart, boundary,
                                                          !mustNotBeResent(request), &failure);
            if (!body)
                throw HttpError(HttpErrorType::other, request, std::nullopt,
                                QStringLiteral("Cannot read the file to upload: ") + failure);
            qrequest.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
            QNetworkReply *raw = manager.sendCustomRequest(qrequest, request.method, body);
            body->setParent(raw);
            return raw;
        }
        bytes = encodeMultipart(*request.multipart, boundary);
    }
    if (request.bodyFile) {
        auto file = std::make_shared<QFile>(*request.bodyFile);
        if (!file->open(QIODevice::ReadOnly))
            throw HttpError(HttpErrorType::other, request, std::nullopt,
                            QStringLiteral("Cannot read the file to upload: ") + file->errorString());
        const qint64 size = file->size();
        auto *body = new StreamedMultipartBody({StreamedMultipartBody::Segment{{}, std::move(file), size}},
                                               !mustNotBeResent(request), nullptr);
        qrequest.setHeader(QNetworkRequest::ContentLengthHeader, size);
        QNetworkReply *raw = manager.sendCustomRequest(qrequest, request.method, body);
        body->setParent(raw);
        return raw;
    }
    if (mustNotBeResent(request)) {
        auto *body = new OneShotBody(bytes, nullptr);
        QNetworkReply *raw = manager.sendCustomRequest(qrequest, request.method, body);
        body->setParent(raw);
        return raw;
    }
    if (!bytes.isEmpty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH")
        return manager.sendCustomRequest(qrequest, request.method, bytes);
    return manager.sendCustomRequest(qrequest, request.method);
}

// Resumes its coroutine once the reply finished, or once the reply was deleted unfinished with
// its manager (the client went away while it ran). A deleted reply never says it finished: a
// coroutine waiting for that alone would never resume, and its frame and those of its callers
// would be lost. After a deletion the coroutine resumes from the event loop, out of the
// destructors under way.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply *reply) : reply_(reply) {}
    bool await_ready() const noexcept { return reply_->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto resumed = std::make_shared<bool>(false);
        const WriteOrigin origin = WriteOrigin::current();
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [waiting, resumed, origin] {
            if (!std::exchange(*resumed, true))
                resumeIn(origin, waiting);
        });
        QObject::connect(reply_, &QObject::destroyed, [waiting, resumed, origin] {
            if (std::exchange(*resumed, true))
                return;
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [waiting, origin] { resumeIn(origin, waiting); }, Qt::QueuedConnection);
            else
                resumeIn(origin, waiting);
        });
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply *reply_;
};

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpErrorType::cancelled, request, std::nullopt,
                        QStringLiteral("The request was cancelled"));
    if (!request.url.isValid() || !isAbsoluteHttp(request.url.toString()))
        throw HttpError(HttpErrorType::other, request, std::nullopt,
                        QStringLiteral("Not an http(s) URL: ") + request.url.toString(QUrl::RemoveQuery));

    QNetworkReply *raw = startReply(manager(), request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    const auto connectMs = request.connectTimeout.value_or(connectTimeout_);
    const auto receiveMs = request.receiveTimeout.value_or(receiveTimeout_);
    const auto watch = watchReply(raw, request, connectMs, receiveMs);

    const QPointer<QNetworkReply> alive(raw);
    co_await ReplyEnd(raw);
    if (!alive) {
        (void)reply.release(); // deleted with its manager, the timers and the watch's slots with it
        throw HttpError(HttpErrorType::cancelled, request, std::nullopt,
                        QStringLiteral("The client closed before the answer came"));
    }
    watch->settle();
    std::optional<QJsonValue> decoded;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && watch->buffer.size() >= kDecodeAsideBytes
        && request.responseType != ResponseType::bytes) {
        auto decode = [body = watch->buffer, type = request.responseType,
                       success = isSuccessStatus(status.toInt())] { return decodeBody(body, type, success); };
        decoded = co_await runAside(std::move(decode));
        if (!alive) {
            (void)reply.release();
            throw HttpError(HttpErrorType::cancelled, request, std::nullopt,
                            QStringLiteral("The client closed before the answer came"));
        }
    }
    co_return outcomeOf(*raw, *watch, request, connectMs, receiveMs, std::move(decoded));
}

} // namespace kit
