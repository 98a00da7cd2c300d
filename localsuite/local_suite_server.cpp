/*
 * Runs an HTTP server on the loopback address, backed by a database that is seeded when empty. A
 * request is copied and logged in handleRequest, may be altered by a fault rule, and then goes
 * through dispatch, which matches a route, authenticates where the route asks for it and calls the
 * handler. The answer comes back through a Responder, which lets one answer per exchange through
 * to write and writeRaw. Delayed work runs on timers tied to the server, so request and exchange
 * are shared pointers. Seeders have to be added before seeding, and the database outlives the
 * authentication service.
 */
#include "local_suite_server.h"

#include "auth_service.h"
#include "http_error.h"
#include "modules.h"

#include "build_config.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace localsuite {

namespace {

// Beyond this size the oldest entry is dropped for each new one.
constexpr int kMaxLogEntries = 10000;

// The names are upper case because match compares them exactly with the upper-cased method of each
// route.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// A fault rule can ask for a status that is not listed: 418 then goes out as "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Empty parts are skipped, so "/a/{id}/" gives "a" and "{id}": leading, trailing and doubled
// slashes do not count as segments.
QStringList patternSegments(const QString &pattern)
{
    return pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The braces must enclose the whole segment: "{id}" is a placeholder, "v{id}" a literal.
bool isPlaceholder(const QString &segment)
{
    return segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

// The slash in the second test keeps a path such as "/__testing" out of the control paths.
bool isControlPath(const QString &rawPath)
{
    return rawPath == QLatin1String("/__test") || rawPath.startsWith(QLatin1String("/__test/"));
}

} // namespace

// ---- Seed copies -------------------------------------------------------------------------

namespace {

// The seeded rows of this process's private databases, one file per seed. The seeded dates
// follow the clock (messages of the last minutes, events of today), so a copy serves only for
// a few seconds and never past midnight: a database started from it reads as one seeded now.
class SeedCopyStore {
public:
    // False means that the caller has to run the seeders, either because no usable copy exists or
    // because loading it failed.
    bool load(Database &db, const QString &seed)
    {
        QString path;
        {
            // The lock covers the lookup alone, so other servers need not wait for the load. The
            // path is copied out because the entry may be replaced once the lock is released.
            const QMutexLocker lock(&mutex_);
            const auto it = copies_.constFind(seed);
            // The table list must be the same, as the copy may come from a server with other
            // tables. The day is compared besides the age: a copy made at 23:59:58 is refused at
            // 00:00:01, although it is only three seconds old.
            if (it == copies_.cend() || it->tables != db.tables() || it->age.hasExpired(kFreshMs)
                || it->day != QDate::currentDate())
                return false;
            path = it->path;
        }
        try {
            db.loadCopy(path);
            return true;
        } catch (const std::exception &e) {
            qWarning("localsuite: copie de depart non chargee : %s", e.what());
            // A load that failed midway may have left rows behind; the seeders must start from
            // empty tables.
            db.clearAll();
            return false;
        }
    }

    // Saves the rows just seeded as the copy for this seed. A failure is only logged, since the
    // database itself is already complete.
    void keep(Database &db, const QString &seed)
    {
        const QMutexLocker lock(&mutex_);
        if (!dir_.isValid())
            return;
        // The number grows with each attempt, so a new file never overwrites the one still listed.
        // If saving fails, the earlier copy stays in use.
        const QString path = dir_.filePath(QStringLiteral("seed-%1.sqlite").arg(++written_));
        try {
            db.saveCopy(path);
        } catch (const std::exception &e) {
            qWarning("localsuite: copie de depart non conservee : %s", e.what());
            return;
        }
        // For a seed not seen before, this creates an entry with an empty path, and there is no
        // old file to remove.
        Copy &copy = copies_[seed];
        if (!copy.path.isEmpty())
            QFile::remove(copy.path);
        copy.path = path;
        copy.tables = db.tables();
        copy.day = QDate::currentDate();
        // The age counts from the end of the save, not from the moment the rows were made.
        copy.age.start();
    }

private:
    static constexpr qint64 kFreshMs = 10000;
    struct Copy {
        QString path;
        QStringList tables;
        QDate day;
        QElapsedTimer age;
    };
    // Guards the map and the file counter, as servers on several threads may share this store.
    QMutex mutex_;
    // Removes its files when the store is destroyed at process exit.
    QTemporaryDir dir_;
    QHash<QString, Copy> copies_;
    int written_ = 0;
};

// A function-local static gives the whole process one store, created on first use with thread-safe
// initialisation.
SeedCopyStore &seedCopies()
{
    static SeedCopyStore store;
    return store;
}

} // namespace

// ---- Responder ---------------------------------------------------------------------------

void Responder::send(const Response &response) const
{
    // Copies of a Responder share the exchange, so the first answer wins whichever copy sends it,
    // and later ones are dropped silently.
    if (exchange_->answered)
        return;
    // Set before writing, and also when there is no server left to write through.
    exchange_->answered = true;
    if (exchange_->server)
        exchange_->server->write(*exchange_, response);
}

// Calls make when the delay has passed, not now, so the answer reflects the state at that time. A
// negative delay counts as 0.
void Responder::sendAfter(int delayMs, std::function<Response()> make) const
{
    LocalSuiteServer *server = exchange_->server;
    if (!server)
        return;
    Responder self = *this;
    // The server is the timer's context: if it is destroyed first, the callback never runs. The
    // callback also runs outside the try block of dispatch, so it has to turn exceptions into
    // answers itself.
    QTimer::singleShot(std::max(0, delayMs), server, [self, make = std::move(make)] {
        try {
            self.send(make());
        } catch (const HttpError &e) {
            self.send(e.response());
        } catch (const std::exception &e) {
            qWarning("localsuite: %s", e.what());
            self.send(
                Response::error(500, QStringLiteral("internal_error"), QStringLiteral("Internal error")));
        }
    });
}

bool Responder::answered() const
{
    return exchange_->answered;
}

// ---- Server ------------------------------------------------------------------------------

LocalSuiteServer::LocalSuiteServer(Options options, QObject *parent)
    : QAbstractHttpServer(parent), options_(std::move(options))
{
    if (options_.releaseVersion.isEmpty())
        options_.releaseVersion = QStringLiteral(RZ_BUILD_VERSION);
    // The order matters: the authentication service and the modules receive a server whose
    // database exists, and a seeder added after seedIfEmpty would miss this first seeding.
    db_ = std::make_unique<Database>(options_.databasePath);
    auth_ = std::make_unique<AuthService>(*this);
    registerModules(*this);
    seedIfEmpty(options_.seed);
}

LocalSuiteServer::~LocalSuiteServer()
{
    // Emitted while the database and the authentication service still exist, so that directly
    // connected slots can use them. They are then released in reverse order of creation.
    Q_EMIT shuttingDown();
    auth_.reset();
    db_.reset();
}

bool LocalSuiteServer::start()
{
    // listen returns the port actually bound, or 0 on failure. If the option is 0 the system picks
    // a free port, which is why the result is stored for origin() and resumeListening().
    port_ = listen(QHostAddress::LocalHost, options_.port);
    return port_ != 0;
}

QUrl LocalSuiteServer::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

// Wraps a handler that returns its answer into the asynchronous form, so that dispatch knows a
// single kind. An exception passes through the wrapper to dispatch.
void LocalSuiteServer::route(const QString &method, const QString &pattern, Handler handler, Access access)
{
    addRoute(
        method, pattern,
        [handler = std::move(handler)](Request &request, Responder responder) {
            responder.send(handler(request));
        },
        access);
}

void LocalSuiteServer::routeAsync(const QString &method, const QString &pattern, AsyncHandler handler,
                                  Access access)
{
    addRoute(method, pattern, std::move(handler), access);
}

void LocalSuiteServer::addRoute(const QString &method, const QString &pattern, AsyncHandler handler,
                                Access access)
{
    // Without test controls these routes are not stored at all, so match cannot find them.
    if (access == Access::TestControl && !options_.testControls)
        return;
    // Upper-cased once here because match compares methods exactly.
    routes_.append(Route{method.toUpper(), patternSegments(pattern), access, std::move(handler)});
}

// handleRequest looks the path up as "/" plus the segments joined by "/", so register it with a
// leading slash and no trailing one. An empty gate accepts every upgrade.
void LocalSuiteServer::webSocketRoute(const QString &path, UpgradeGate gate)
{
    webSocketPaths_.insert(path, std::move(gate));
}

void LocalSuiteServer::addSeeder(Seeder seeder)
{
    seeders_.append(std::move(seeder));
}

// Real time plus the adjustable offset, in UTC: an offset of 3600000 puts the server one hour
// ahead. reset() sets the offset back to 0.
QDateTime LocalSuiteServer::now() const
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() + clockOffsetMs_;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString LocalSuiteServer::mintId(const QString &prefix)
{
    // Each prefix has its own counter in the database: with prefix "msg" and a next value of 7,
    // the id is "msg-7".
    return QStringLiteral("%1-%2").arg(prefix).arg(db_->nextValue(QStringLiteral("id:") + prefix));
}

void LocalSuiteServer::publishUserEvent(const QString &userId, const QJsonObject &event)
{
    QPointer<LocalSuiteServer> self(this);
    // The signal is left to afterCommit so that listeners are not told of a change before it is
    // stored. The QPointer covers a server destroyed before the callback runs.
    db_->afterCommit([self, userId, event] {
        if (self)
            Q_EMIT self->userEvent(userId, event);
    });
}

QByteArray LocalSuiteServer::releaseManifest() const
{
    // A manifest that has been set replaces the default entirely; reset() clears it and so brings
    // the default back.
    if (!releaseManifest_.isEmpty())
        return releaseManifest_;
    // By default the published release is the client's own, so no update is offered.
    const QJsonObject manifest{
        {QStringLiteral("version"), options_.releaseVersion},
        {QStringLiteral("buildNumber"), options_.releaseBuild},
        {QStringLiteral("notes"), QStringLiteral("Local suite build.")},
        {QStringLiteral("publishedAt"), QStringLiteral("2026-01-05T09:00:00.000Z")},
        {QStringLiteral("windows"),
         QJsonObject{{QStringLiteral("appinstallerUrl"),
                      origin().toString() + QStringLiteral("/downloads/RezadAzed.appinstaller")},
                     {QStringLiteral("msixUrl"),
                      origin().toString() + QStringLiteral("/downloads/RezadAzed.msix")}}},
        {QStringLiteral("macos"),
         QJsonObject{
             {QStringLiteral("dmgUrl"), origin().toString() + QStringLiteral("/downloads/RezadAzed.dmg")}}},
    };
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

int LocalSuiteServer::addFault(const FaultRule &rule)
{
    // reset() does not restart this counter, so an id kept from before a reset cannot remove a
    // newer rule.
    const int id = ++faultCounter_;
    faults_.append(ActiveFault{id, rule, 0});
    return id;
}

bool LocalSuiteServer::removeFault(int id)
{
    return faults_.removeIf([id](const ActiveFault &f) { return f.id == id; }) > 0;
}

// Returns to the starting state without closing the listener. The log counter keeps running: if
// request 7 is answered after a reset, the new entries are numbered from 8 and none is changed by
// mistake.
void LocalSuiteServer::reset(const QString &seed)
{
    // Emitted before anything is cleared, so directly connected slots still see the old state.
    Q_EMIT aboutToReset();
    faults_.clear();
    log_.clear();
    clockOffsetMs_ = 0;
    releaseManifest_.clear();
    auth_->resetSwitches();
    db_->clearAll();
    // An empty argument means the seed from the options.
    seedIfEmpty(seed.isEmpty() ? options_.seed : seed);
}

void LocalSuiteServer::seedIfEmpty(const QString &seed)
{
    // This counter marks a seeded database, so one reopened from a file keeps its rows and is not
    // filled twice.
    if (db_->scalar(QStringLiteral("SELECT value FROM counters WHERE name = 'seeded'")).isValid())
        return;
    // A private database (a test's server) starts from the rows another one of this process
    // was seeded with moments ago: filling the demo mailbox costs far more than copying it.
    const bool kept = options_.databasePath.isEmpty();
    if (kept && seedCopies().load(*db_, seed))
        return;
    // Rows and marker are written in one transaction, so a seeder that throws does not leave a
    // half-filled database marked as seeded.
    db_->transaction([&] {
        for (const Seeder &seeder : seeders_)
            seeder(seed);
        db_->nextValue(QStringLiteral("seeded"));
    });
    // Done after the transaction, so that the copy holds the committed rows and the marker.
    if (kept)
        seedCopies().keep(*db_, seed);
}

void LocalSuiteServer::stopListening()
{
    const auto listeners = servers();
    for (QTcpServer *listener : listeners) {
        // Closes the listener but keeps the object, which resumeListening() opens again.
        listener->close();
        // Kept-alive connections would still carry requests: close them too (pending
        // writes are flushed first).
        const auto sockets = listener->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->disconnectFromHost();
    }
    Q_EMIT listeningStopped();
}

bool LocalSuiteServer::resumeListening()
{
    const auto listeners = servers();
    if (listeners.isEmpty())
        return false;
    QTcpServer *listener = listeners.first();
    // Reuses the port of the first start, so origin() stays valid. A listener that is already open
    // counts as success.
    return listener->isListening() || listener->listen(QHostAddress::LocalHost, port_);
}

bool LocalSuiteServer::isListening() const
{
    const auto listeners = servers();
    return !listeners.isEmpty() && listeners.first()->isListening();
}

// ---- Request handling --------------------------------------------------------------------

bool LocalSuiteServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    // Shared and filled with copies, because a fault may delay the handling until after this call
    // has returned and the Qt request is gone.
    auto request = std::make_shared<Request>();
    request->method = methodName(httpRequest.method());
    const QUrl url = httpRequest.url();
    request->setTarget(url.path(QUrl::FullyEncoded), url.query(QUrl::FullyEncoded));
    const auto headers = httpRequest.headers();
    // Names are stored in lower case, the form in which they are looked up below.
    for (const auto &h : headers)
        request->headers.append({h.first.toLower(), h.second});
    request->body = httpRequest.body();
    request->peer = httpRequest.remoteAddress();
    request->requestId = QStringLiteral("req-%1").arg(++requestCounter_);

    // Control requests are neither logged nor subject to faults: a rule for "*" cannot block the
    // calls that would remove it.
    const bool control = isControlPath(request->rawPath);
    if (!control) {
        LoggedRequest entry;
        entry.seq = ++logSeq_;
        entry.at = now();
        entry.method = request->method;
        entry.path = request->rawPath;
        entry.query = request->rawQuery;
        entry.headers = request->headers;
        entry.body = request->body;
        log_.append(entry);
        if (log_.size() > kMaxLogEntries)
            log_.removeFirst();
    }

    if (request->header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        // Qt takes the socket when this returns true; a refusal is written by missingHandler.
        const auto gate = webSocketPaths_.constFind(QLatin1Char('/')
                                                    + request->segments.join(QLatin1Char('/')));
        std::optional<Response> refusal;
        if (gate == webSocketPaths_.constEnd())
            refusal = Response::error(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
        else if (*gate)
            refusal = (*gate)(*request);
        // 101 records an accepted upgrade. A control request passes 0, for which updateLog does
        // nothing.
        updateLog(control ? 0 : logSeq_, refusal ? refusal->status : 101, 0);
        if (!refusal)
            return true;
        // Must be stored before returning false, since missingHandler finds the refusal by its
        // socket.
        refusedUpgrades_.insert(socket, *refusal);
        return false;
    }

    auto exchange = std::make_shared<PendingExchange>();
    exchange->server = this;
    exchange->socket = socket;
    exchange->requestId = request->requestId;
    // 0 stands for no log entry, both in updateLog and in logged.
    exchange->logSeq = control ? 0 : logSeq_;
    exchange->closeAfter = request->header("connection").compare("close", Qt::CaseInsensitive) == 0;

    if (control) {
        if (!request->peer.isLoopback()) {
            Responder(exchange).send(
                Response::error(403, QStringLiteral("forbidden"), QStringLiteral("Loopback only")));
            // Still true, because the 403 has already been written; false would make
            // missingHandler write a second answer.
            return true;
        }
        dispatch(request, exchange);
        return true;
    }

    // The rule's effects are tried in a fixed order: drop, fixed status, hold, plain delay. A rule
    // with none of them only counts its hit, and the request goes on as usual.
    if (const auto fault = takeFault(*request)) {
        exchange->faultId = fault->id;
        updateLog(exchange->logSeq, 0, fault->id);
        const FaultRule &rule = fault->rule;
        if (rule.drop) {
            QTimer::singleShot(rule.delayMs, this, [exchange] {
                // Marked as answered although nothing is sent, so that no Responder can still
                // write. abort() closes the connection at once, without flushing.
                exchange->answered = true;
                if (exchange->socket)
                    exchange->socket->abort();
            });
            return true;
        }
        if (rule.status != 0) {
            // An empty body is sent without a content type; a body given by the rule is announced
            // as JSON.
            Response answer = Response::raw(rule.body,
                                            rule.body.isEmpty()
                                                ? QByteArray()
                                                : QByteArray("application/json; charset=utf-8"),
                                            rule.status);
            for (const auto &h : rule.headers)
                answer.withHeader(h.first, h.second);
            // The delay comes first and the hold is checked after it: with a delay of 200 ms and a
            // hold released after 50 ms, the answer leaves after 200 ms.
            if (rule.holdWhile) {
                QTimer::singleShot(rule.delayMs, this, [this, exchange, answer, holdWhile = rule.holdWhile] {
                    onceReleased(holdWhile, [exchange, answer] { Responder(exchange).send(answer); });
                });
                return true;
            }
            Responder(exchange).sendAfter(rule.delayMs, [answer] { return answer; });
            return true;
        }
        // Here the request itself is held, not just its answer: matching, authentication and the
        // handler's effects all wait for the release.
        if (rule.holdWhile) {
            QTimer::singleShot(rule.delayMs, this, [this, request, exchange, holdWhile = rule.holdWhile] {
                onceReleased(holdWhile, [this, request, exchange] { dispatch(request, exchange); });
            });
            return true;
        }
        if (rule.delayMs > 0) {
            QTimer::singleShot(rule.delayMs, this, [this, request, exchange] { dispatch(request, exchange); });
            return true;
        }
    }
    dispatch(request, exchange);
    return true;
}

void LocalSuiteServer::onceReleased(const std::function<bool()> &holdWhile, const std::function<void()> &then)
{
    // If the condition is already false, the continuation runs at once, inside this call.
    // Otherwise it is asked again every 10 ms, so a release is noticed slightly late; the timer's
    // context ends the polling when the server is destroyed.
    if (!holdWhile()) {
        then();
        return;
    }
    QTimer::singleShot(10, this, [this, holdWhile, then] { onceReleased(holdWhile, then); });
}

void LocalSuiteServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // take() removes the refusal, so a later request on the same socket, or a new socket at the
    // same address, does not inherit it.
    const Response refusal = refusedUpgrades_.contains(socket)
                                 ? refusedUpgrades_.take(socket)
                                 : Response::error(404, QStringLiteral("not_found"),
                                                   QStringLiteral("Not found"));
    writeRaw(socket, QStringLiteral("req-%1").arg(++requestCounter_), refusal);
}

std::optional<LocalSuiteServer::ActiveFault> LocalSuiteServer::takeFault(const Request &request)
{
    // The rules are tried in the order they were added, and the first that fits is used alone.
    for (ActiveFault &fault : faults_) {
        const FaultRule &rule = fault.rule;
        // A rule with count 2 serves two requests and is then skipped, though it stays in the list
        // with its hits. A negative count is never lowered and so has no limit.
        if (rule.count == 0)
            continue;
        if (!rule.method.isEmpty() && rule.method != QLatin1String("*")
            && rule.method.compare(request.method, Qt::CaseInsensitive) != 0)
            continue;
        const bool prefix = rule.path.endsWith(QLatin1Char('*'));
        if (prefix ? !request.rawPath.startsWith(rule.path.chopped(1)) : request.rawPath != rule.path)
            continue;
        // Left unset, this condition accepts first attempts and retries alike.
        if (rule.retried) {
            const bool retried = request.header("x-auth-retried").compare("true", Qt::CaseInsensitive) == 0;
            if (retried != *rule.retried)
                continue;
        }
        // All listed headers must have exactly the given value; an empty list always fits.
        const bool headersMatch = std::all_of(rule.whenHeaders.begin(), rule.whenHeaders.end(),
                                              [&](const auto &h) {
                                                  return request.header(h.first) == h.second;
                                              });
        if (!headersMatch)
            continue;
        if (fault.rule.count > 0)
            --fault.rule.count;
        ++fault.hits;
        // The caller gets a copy, which it can keep using in timers after the rule has been
        // removed or the list cleared.
        return fault;
    }
    return std::nullopt;
}

// Looks at every route and keeps the most specific one that fits. pathKnown tells the caller
// whether the path exists under any method, even when the result is null.
const LocalSuiteServer::Route *LocalSuiteServer::match(Request &request, bool *pathKnown) const
{
    const Route *best = nullptr;
    QList<bool> bestShape;
    *pathKnown = false;
    for (const Route &route : routes_) {
        if (route.segments.size() != request.segments.size())
            continue;
        QList<bool> shape; // true where the pattern has a literal
        bool fits = true;
        for (qsizetype i = 0; i < route.segments.size() && fits; ++i) {
            const bool literal = !isPlaceholder(route.segments[i]);
            fits = !literal || route.segments[i] == request.segments[i];
            // The shape of "/users/{id}/files" is true, false, true.
            shape.append(literal);
        }
        if (!fits)
            continue;
        *pathKnown = true;
        // Checked after pathKnown is set, so that a known path with the wrong method leads to 405
        // and not to 404.
        if (route.method != request.method)
            continue;
        // Literals earlier in the path are more specific.
        if (!best || bestShape < shape) {
            // Lists compare element by element and false sorts before true: for "/users/me", the
            // pattern "/users/me" (true, true) beats "/users/{id}" (true, false). With equal
            // shapes the route registered first stays.
            best = &route;
            bestShape = shape;
        }
    }
    if (best) {
        // Filled only for the winner, so no values of rejected candidates remain. For "{id}",
        // mid(1, 2) gives the name "id".
        request.params.clear();
        for (qsizetype i = 0; i < best->segments.size(); ++i)
            if (isPlaceholder(best->segments[i]))
                request.params.insert(best->segments[i].mid(1, best->segments[i].size() - 2),
                                      request.segments[i]);
    }
    return best;
}

// Also called from timers, so exceptions derived from std::exception are turned into answers here.
// If the handler had already answered before throwing, the Responder ignores the second answer.
void LocalSuiteServer::dispatch(const std::shared_ptr<Request> &request,
                                const std::shared_ptr<PendingExchange> &exchange)
{
    Responder responder(exchange);
    try {
        bool pathKnown = false;
        const Route *route = match(*request, &pathKnown);
        if (!route) {
            // Set for both refusals below, so a known path with the wrong method is marked too.
            if (LoggedRequest *entry = logged(exchange->logSeq))
                entry->unknownRoute = true;
            if (pathKnown)
                throw HttpError(405, QStringLiteral("method_not_allowed"),
                                QStringLiteral("Method not allowed"));
            throw HttpError::notFound();
        }
        // Comes before the handler: an HttpError thrown here is answered and the handler does not
        // run.
        if (route->access == Access::User)
            auth_->authenticate(*request);
        route->handler(*request, responder);
    } catch (const HttpError &e) {
        responder.send(e.response());
    } catch (const std::exception &e) {
        qWarning("localsuite: %s %s: %s", qPrintable(request->method), qPrintable(request->rawPath), e.what());
        responder.send(
            Response::error(500, QStringLiteral("internal_error"), QStringLiteral("Internal error")));
    }
}

// A status or fault id of 0 leaves the stored value alone, so the two can be recorded at different
// times.
void LocalSuiteServer::updateLog(qint64 seq, int status, int faultId)
{
    if (seq == 0)
        return;
    // Searched from the newest entry, where the wanted one usually is. Numbers rise along the
    // list, so the search ends at the first smaller one; the entry may have been dropped or
    // cleared meanwhile.
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
        if (it->seq == seq) {
            if (status != 0)
                it->status = status;
            if (faultId != 0)
                it->faultId = faultId;
            return;
        }
        if (it->seq < seq)
            return;
    }
}

// The pointer leads into the log itself and must not be kept across changes to it. Null means no
// entry.
LoggedRequest *LocalSuiteServer::logged(qint64 seq)
{
    if (seq == 0)
        return nullptr;
    for (auto it = log_.rbegin(); it != log_.rend() && it->seq >= seq; ++it)
        if (it->seq == seq)
            return &*it;
    return nullptr;
}

void LocalSuiteServer::write(PendingExchange &exchange, const Response &response)
{
    // Recorded before the socket is checked, so the log shows the outcome even when the client has
    // left.
    updateLog(exchange.logSeq, response.status, 0);
    if (LoggedRequest *entry = response.errorBody ? logged(exchange.logSeq) : nullptr) {
        // Snake-case codes are sent as "error", upper-case ones as "code".
        entry->errorCode = response.errorBody->value(QStringLiteral("error"))
                               .toString(response.errorBody->value(QStringLiteral("code")).toString());
        entry->errorMessage = response.errorBody->value(QStringLiteral("message")).toString();
    }
    // The client may have gone (its socket is then closing or deleted).
    if (!exchange.socket || exchange.socket->state() != QAbstractSocket::ConnectedState)
        return;
    writeRaw(exchange.socket, exchange.requestId, response);
    // Pending data is still written before the connection closes.
    if (exchange.closeAfter)
        exchange.socket->disconnectFromHost();
}

void LocalSuiteServer::writeRaw(QTcpSocket *socket, const QString &requestId, const Response &response)
{
    QByteArray body = response.body;
    QByteArray contentType = response.contentType;
    if (response.errorBody) {
        QJsonObject errorBody = *response.errorBody;
        // Added to a copy, so the caller's response is unchanged. It is the same id as in the
        // x-request-id header, which ties an error body to its answer.
        errorBody.insert(QStringLiteral("traceId"), requestId);
        body = QJsonDocument(errorBody).toJson(QJsonDocument::Compact);
        contentType = "application/json; charset=utf-8";
    }
    // A content type among the response's own headers takes precedence, so that the header is not
    // sent twice.
    bool ownContentType = false;
    for (const auto &h : response.headers)
        ownContentType = ownContentType || h.first == "content-type";

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                     + "\r\n";
    if (!contentType.isEmpty() && !ownContentType && response.status != 204)
        out += "content-type: " + contentType + "\r\n";
    // A 204 has no body, so neither length nor content is sent. For the others the length tells
    // the client where the answer ends on a connection that stays open.
    if (response.status != 204)
        out += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    out += "x-request-id: " + requestId.toUtf8() + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    if (response.status != 204)
        out += body;
    socket->write(out);
    // Sent now rather than when this thread's event loop next runs: the answer must not wait
    // behind the next request this thread takes up.
    socket->flush();
}

} // namespace localsuite
