/*
 * Starts the suite server on the calling thread or on one of its own, and passes the calls that
 * touch its state through onServer(), so that they run where the server lives. The HTTP control
 * goes through the server's socket instead, and the origin is kept from construction so that
 * reading it needs no hop.
 */
#include "local_suite_fixture.h"

#include "localsuite/auth_service.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

void startServer(std::unique_ptr<localsuite::LocalSuiteServer> &server, localsuite::Options options)
{
    server = std::make_unique<localsuite::LocalSuiteServer>(std::move(options));
    if (!server->start())
        qFatal("LocalSuiteFixture: cannot listen on 127.0.0.1");
}

} // namespace

LocalSuiteFixture::LocalSuiteFixture(localsuite::Options options, Thread thread)
{
    // These three override whatever the caller set; port 0 has the system pick a free port, so
    // fixtures running side by side do not collide.
    options.port = 0;
    options.databasePath.clear();
    options.testControls = true;
    if (thread == Thread::test) {
        startServer(server_, std::move(options));
    } else {
        // Made on its thread, so that its sockets, timers and database belong there.
        thread_ = std::make_unique<localsuite::ServerThread<localsuite::LocalSuiteServer>>();
        // Capturing by reference holds because run() returns only once the work is done.
        thread_->run([&] { startServer(thread_->server, std::move(options)); });
    }
    // The port is known only once the server listens.
    origin_ = server().origin();
}

LocalSuiteFixture::~LocalSuiteFixture() = default;

QUrl LocalSuiteFixture::origin() const
{
    return origin_;
}

localsuite::LocalSuiteServer &LocalSuiteFixture::server()
{
    return thread_ ? *thread_->server : *server_;
}

QList<localsuite::LoggedRequest> LocalSuiteFixture::requests() const
{
    // onServer() is not const, hence the cast; the lambda returns the log by value, so later
    // requests do not change the caller's list.
    return const_cast<LocalSuiteFixture *>(this)->onServer(
        [](localsuite::LocalSuiteServer &server) { return server.requests(); });
}

void LocalSuiteFixture::clearRequests()
{
    onServer([](localsuite::LocalSuiteServer &server) { server.clearRequests(); });
}

int LocalSuiteFixture::addFault(const localsuite::FaultRule &rule)
{
    return onServer([&rule](localsuite::LocalSuiteServer &server) { return server.addFault(rule); });
}

void LocalSuiteFixture::reset()
{
    onServer([](localsuite::LocalSuiteServer &server) { server.reset(); });
}

void LocalSuiteFixture::stop()
{
    onServer([](localsuite::LocalSuiteServer &server) { server.stopListening(); });
}

QString LocalSuiteFixture::accessTokenFor(const QString &email)
{
    return onServer([&email](localsuite::LocalSuiteServer &server) {
        const auto user = server.auth().userByEmail(email);
        if (!user)
            qFatal("LocalSuiteFixture: no seeded user %s", qPrintable(email));
        return server.auth().issueAccessToken(user->id);
    });
}

int LocalSuiteFixture::control(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(origin().resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method,
                                                     QJsonDocument(body).toJson(QJsonDocument::Compact));
    // A nested loop rather than a blocking wait: a server on this same thread needs its events run
    // to answer.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A reply already finished would not emit again, and the loop would sit out the full 10
    // seconds.
    if (!reply->isFinished())
        loop.exec();
    // A refused connection also finishes, but without a status attribute, which reads as 0 like a
    // timeout.
    const int status = reply->isFinished()
                           ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                           : 0;
    reply->abort();
    delete reply;
    return status;
}
