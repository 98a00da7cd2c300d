// The local stand-in of the suite's services: an HTTP server on 127.0.0.1 over SQLite.
// Route families live in their own <family>_routes files and register themselves from
// modules.cpp; see README.md beside this file.
#pragma once

#include "database.h"
#include "fault_rule.h"
#include "logged_request.h"
#include "options.h"
#include "request.h"
#include "responder.h"
#include "response.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace localsuite {

class AuthService;

// Who may call a route.
enum class Access {
    User,        // a valid bearer; the handler sees request.userId
    Public,      // no bearer (login, refresh, the manifest, ...)
    TestControl, // only with the test flag; never logged nor faulted
};

class LocalSuiteServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    using Handler = std::function<Response(Request &)>;
    using AsyncHandler = std::function<void(Request &, Responder)>;
    // Returns an answer to refuse a WebSocket upgrade (e.g. 503), nothing to accept it.
    using UpgradeGate = std::function<std::optional<Response>(const Request &)>;
    // Fills an empty database; seed is "demo", "minimal" or "empty".
    using Seeder = std::function<void(const QString &seed)>;

    // Opens the database and registers every module; start() then listens.
    explicit LocalSuiteServer(Options options = {}, QObject *parent = nullptr);
    ~LocalSuiteServer() override;

    // Listens on 127.0.0.1 (the given or an ephemeral port); false when it cannot.
    bool start();
    quint16 port() const { return port_; }
    QUrl origin() const;
    const Options &options() const { return options_; }

    // Routes. A pattern is a path whose segments are literals or "{name}" (one whole
    // segment, percent-decoded, read with request.param("name")). A literal segment wins
    // over a "{name}" one at the same place, whatever the order of registration.
    void route(const QString &method, const QString &pattern, Handler handler, Access access = Access::User);
    void routeAsync(const QString &method, const QString &pattern, AsyncHandler handler,
                    Access access = Access::User);
    // Hands GET upgrade requests on this path to the WebSocket machinery (then signalled by
    // newWebSocketConnection()).
    void webSocketRoute(const QString &path, UpgradeGate gate = {});
    void addSeeder(Seeder seeder);

    Database &db() { return *db_; }
    AuthService &auth() { return *auth_; }

    // The server clock (UTC, milliseconds): wall time plus the offset tests may set.
    QDateTime now() const;
    void setClockOffsetMs(qint64 offsetMs) { clockOffsetMs_ = offsetMs; }
    // A fresh id "<prefix>-<n>" (ids use [A-Za-z0-9_-] only).
    QString mintId(const QString &prefix);
    // Delivers a realtime event to the user's connections (through userEvent()) once the
    // change it announces is committed; never when that change is rolled back.
    void publishUserEvent(const QString &userId, const QJsonObject &event);

    // Release manifest served at the fixed path; empty = the default one.
    QByteArray releaseManifest() const;
    void setReleaseManifest(const QByteArray &content) { releaseManifest_ = content; }

    // Test controls (also reachable under /__test/ with the test flag).
    QList<LoggedRequest> requests() const { return log_; }
    void clearRequests() { log_.clear(); }
    int addFault(const FaultRule &rule);
    bool removeFault(int id);
    void clearFaults() { faults_.clear(); }
    struct ActiveFault {
        int id = 0;
        FaultRule rule;
        int hits = 0;
    };
    QList<ActiveFault> faults() const { return faults_; }
    // Faults, log, switches, clock offset and data back to the seed (the options' when empty).
    void reset(const QString &seed = {});
    // Closes the listener and every open connection: later requests fail to connect.
    void stopListening();
    bool resumeListening();
    bool isListening() const;

Q_SIGNALS:
    void userEvent(const QString &userId, const QJsonObject &event);
    void aboutToReset();
    void listeningStopped();
    // First thing of the destructor: drop sockets that ride on the server's connections.
    void shuttingDown();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    friend class Responder;
    struct Route {
        QString method;
        QStringList segments;
        Access access = Access::User;
        AsyncHandler handler;
    };

    void addRoute(const QString &method, const QString &pattern, AsyncHandler handler, Access access);
    void dispatch(const std::shared_ptr<Request> &request, const std::shared_ptr<PendingExchange> &exchange);
    // Runs `then` once `holdWhile` no longer holds (a held fault).
    void onceReleased(const std::function<bool()> &holdWhile, const std::function<void()> &then);
    const Route *match(Request &request, bool *pathKnown) const;
    std::optional<ActiveFault> takeFault(const Request &request);
    void write(PendingExchange &exchange, const Response &response);
    static void writeRaw(QTcpSocket *socket, const QString &requestId, const Response &response);
    void seedIfEmpty(const QString &seed);
    void updateLog(qint64 seq, int status, int faultId);
    LoggedRequest *logged(qint64 seq);

    Options options_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<AuthService> auth_;
    QList<Route> routes_;
    QHash<QString, UpgradeGate> webSocketPaths_;
    QList<Seeder> seeders_;
    QHash<QTcpSocket *, Response> refusedUpgrades_;
    QList<LoggedRequest> log_;
    QList<ActiveFault> faults_;
    QByteArray releaseManifest_;
    quint16 port_ = 0;
    qint64 clockOffsetMs_ = 0;
    qint64 requestCounter_ = 0;
    qint64 logSeq_ = 0;
    int faultCounter_ = 0;
};

// Internal: one request waiting for its answer.
struct PendingExchange {
    QPointer<LocalSuiteServer> server;
    QPointer<QTcpSocket> socket;
    QString requestId;
    qint64 logSeq = 0; // 0 = not logged
    int faultId = 0;
    bool closeAfter = false;
    bool answered = false;
};

} // namespace localsuite
