// The local suite server started for one test: 127.0.0.1, an ephemeral port, test controls on,
// a private in-memory database filled with the demo seed. It runs on the test's own thread,
// or, asked for, on a thread of its own, as a real server runs beside the program rather than
// between its frames; every call below then runs on that thread and waits for it.
#pragma once

#include "localsuite/local_suite_server.h"
#include "localsuite/server_thread.h"

#include <QThread>
#include <QUrl>

#include <memory>
#include <optional>
#include <type_traits>

class LocalSuiteFixture {
public:
    enum class Thread { test, own };

    explicit LocalSuiteFixture(localsuite::Options options = {}, Thread thread = Thread::test);
    ~LocalSuiteFixture();

    QUrl origin() const; // http://127.0.0.1:<port>
    // Direct access: from the server's thread only (see onServer()).
    localsuite::LocalSuiteServer &server();
    // Runs `work` with the server on the server's thread and returns what it returns.
    template<class Work>
    auto onServer(Work work) -> std::invoke_result_t<Work, localsuite::LocalSuiteServer &>
    {
        using Result = std::invoke_result_t<Work, localsuite::LocalSuiteServer &>;
        if (!thread_ || server().thread() == QThread::currentThread())
            return work(server());
        if constexpr (std::is_void_v<Result>) {
            thread_->run([&] { work(server()); });
        } else {
            std::optional<Result> result;
            thread_->run([&] { result.emplace(work(server())); });
            return std::move(*result);
        }
    }

    QList<localsuite::LoggedRequest> requests() const;
    void clearRequests();
    // Returns the rule's id.
    int addFault(const localsuite::FaultRule &rule);
    // Faults, log, switches and data back to the seed.
    void reset();
    // Stops listening: later requests fail to connect.
    void stop();

    // Calls a test control ("/__test/...") over HTTP, as the server's other clients do, with a
    // JSON body; the answer's status (0 when none came).
    int control(const QString &path, const QByteArray &json = "{}");
    // Whether a realtime connection is subscribed to the user's mail queue.
    bool mailQueueSubscribed();

    // A valid access JWT of a seeded user.
    QString accessTokenFor(const QString &email = QStringLiteral("demo@example.test"));

private:
    // The server on the test's thread, or the thread holding it.
    std::unique_ptr<localsuite::LocalSuiteServer> server_;
    std::unique_ptr<localsuite::ServerThread<localsuite::LocalSuiteServer>> thread_;
    QUrl origin_; // read once: the port stays while the fixture lives
};
