// The local suite server started for one test: 127.0.0.1, an ephemeral port, test controls on,
// a private in-memory database filled with the demo seed. It runs on the test's own thread,
// or, asked for, on a thread of its own, as a real server runs beside the program rather than
// between its frames; every call below then runs on that thread and waits for it.
#pragma once

#include "localsuite/local_suite_server.h"

#include <QMetaObject>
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
        if (!thread_ || QThread::currentThread() == thread_.get())
            return work(*server_);
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                anchor_.get(), [&] { work(*server_); }, Qt::BlockingQueuedConnection);
        } else {
            std::optional<Result> result;
            QMetaObject::invokeMethod(
                anchor_.get(), [&] { result.emplace(work(*server_)); }, Qt::BlockingQueuedConnection);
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

    // A valid access JWT of a seeded user.
    QString accessTokenFor(const QString &email = QStringLiteral("demo@example.test"));

private:
    std::unique_ptr<QThread> thread_;
    // Lives on the server's thread: the calls are delivered through it.
    std::unique_ptr<QObject> anchor_;
    std::unique_ptr<localsuite::LocalSuiteServer> server_;
};
