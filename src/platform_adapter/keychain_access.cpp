#include "platform_adapter/keychain_access.h"

#include "platform_adapter/secure_store_gate.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace {

KeychainAccess::Result outcomeOf(QKeychain::Job *job)
{
    KeychainAccess::Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = KeychainAccess::Status::Ok;
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            result.value = read->textData();
        break;
    case QKeychain::EntryNotFound:
        result.status = KeychainAccess::Status::NotFound;
        break;
    default:
        result.status = KeychainAccess::Status::Failed;
        result.error = job->errorString();
        if (result.error.isEmpty())
            result.error = QStringLiteral("keychain error %1").arg(int(job->error()));
        break;
    }
    return result;
}

// The secret service answers through callbacks on the event loop of the thread that asked. On
// the UI thread, each of the several round trips of the first call (opening the session, then
// the lookup) waited for the window's work of the moment, such as building and painting the
// first frame: the session's first read ended long after the store had answered. The jobs run
// on a thread of their own instead, whose loop does nothing else. All of them, so that the
// library's job queue (a process-wide object without locks) is only ever used there.
class KeyringThread {
public:
    static QObject *context()
    {
        static KeyringThread *running = nullptr;
        if (!running) {
            running = new KeyringThread;
            // Stopped with the application, whose end would otherwise find the thread running.
            qAddPostRoutine([] {
                delete running;
                running = nullptr;
            });
        }
        return &running->context_;
    }

private:
    KeyringThread()
    {
        thread_.setObjectName(QStringLiteral("Keyring"));
        context_.moveToThread(&thread_);
        thread_.start();
    }
    ~KeyringThread()
    {
        thread_.quit();
        thread_.wait();
    }

    QThread thread_;
    QObject context_;
};

// No time-out here: the job keeps the gate until the store has really answered.
QCoro::Task<KeychainAccess::Result> runToEnd(std::function<QKeychain::Job *()> makeJob)
{
    auto promise = std::make_shared<QPromise<KeychainAccess::Result>>();
    QFuture<KeychainAccess::Result> answered = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        KeyringThread::context(),
        [makeJob, promise] {
            QKeychain::Job *job = makeJob();
            job->setAutoDelete(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *done) {
                promise->addResult(outcomeOf(done));
                promise->finish();
                done->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    QFutureWatcher<KeychainAccess::Result> watcher;
    watcher.setFuture(answered);
    if (!answered.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    if (answered.resultCount() == 0) {
        // The thread was stopped before the store answered (the application is ending).
        KeychainAccess::Result stopped;
        stopped.error = QStringLiteral("the keyring's thread has stopped");
        co_return stopped;
    }
    co_return answered.result();
}

} // namespace

// The operations below are named before being handed to the gate: g++ 12 destroys a lambda
// (or any aggregate) created inside a co_await expression twice.

KeychainAccess::KeychainAccess(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout)
{}

QCoro::Task<KeychainAccess::Result> KeychainAccess::perform(std::function<QKeychain::Job *()> makeJob) const
{
    const auto operation = [makeJob]() { return runToEnd(makeJob); };
    if (auto answered = co_await SecureStoreGate::runWithin(operation, timeout_))
        co_return *answered;
    Result result;
    result.status = Status::TimedOut;
    result.error = QStringLiteral("no answer after %1 ms").arg(timeout_.count());
    co_return result;
}

QCoro::Task<KeychainAccess::Result> KeychainAccess::read(QString key) const
{
    const QString service = service_;
    const auto make = [service, key]() -> QKeychain::Job * {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        return job;
    };
    co_return co_await perform(make);
}

QCoro::Task<KeychainAccess::Result> KeychainAccess::write(QString key, QString value) const
{
    const QString service = service_;
    const auto make = [service, key, value]() -> QKeychain::Job * {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        return job;
    };
    co_return co_await perform(make);
}

QCoro::Task<KeychainAccess::Result> KeychainAccess::remove(QString key) const
{
    const QString service = service_;
    const auto make = [service, key]() -> QKeychain::Job * {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        return job;
    };
    auto result = co_await perform(make);
    if (result.status == Status::NotFound)
        result.status = Status::Ok;
    co_return result;
}
