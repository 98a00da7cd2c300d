// A server made, used and destroyed on a thread of its own, as a real server runs beside the
// program: what the program does while a request is out overlaps the server's work.
//
//   localsuite::ServerThread<localsuite::LocalSuiteServer> thread;
//   thread.run([&] { thread.server = std::make_unique<localsuite::LocalSuiteServer>(); });
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>

namespace localsuite {

template<typename Server>
class ServerThread {
public:
    ServerThread()
    {
        thread_.start();
        side_.moveToThread(&thread_);
    }
    ~ServerThread() { stop(); }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Runs the call on the server's thread and waits for it.
    template<typename Call>
    void run(Call call)
    {
        QMetaObject::invokeMethod(&side_, std::move(call), Qt::BlockingQueuedConnection);
    }

    void stop()
    {
        if (!thread_.isRunning())
            return;
        run([this] { server.reset(); });
        thread_.quit();
        thread_.wait();
    }

    std::unique_ptr<Server> server;

private:
    QThread thread_;
    QObject side_;
};

} // namespace localsuite
