#include "platform_adapter/keychain_access.h"

#include "platform_adapter/secure_store_gate.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

// Starts the job and waits for it, at most `timeout`. A job that overruns is left to finish
// on its own and delete itself; its outcome is no longer wanted.
QCoro::Task<KeychainAccess::Result> runJob(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    auto finished = qCoro(job, &QKeychain::Job::finished, timeout);
    job->start();
    const auto signalled = co_await std::move(finished);
    KeychainAccess::Result result;
    if (!signalled || !guard) {
        if (guard)
            guard->setAutoDelete(true);
        result.status = KeychainAccess::Status::Failed;
        result.error = QStringLiteral("time-out after %1 ms").arg(timeout.count());
        co_return result;
    }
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
    job->deleteLater();
    co_return result;
}

} // namespace

// The operations below are named before being handed to the gate: g++ 12 destroys a lambda
// (or any aggregate) created inside a co_await expression twice.

KeychainAccess::KeychainAccess(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout)
{
}

QCoro::Task<KeychainAccess::Result> KeychainAccess::read(QString key) const
{
    const QString service = service_;
    const auto timeout = timeout_;
    const auto operation = [service, key, timeout]() {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        return runJob(job, timeout);
    };
    co_return co_await SecureStoreGate::run(operation);
}

QCoro::Task<KeychainAccess::Result> KeychainAccess::write(QString key, QString value) const
{
    const QString service = service_;
    const auto timeout = timeout_;
    const auto operation = [service, key, value, timeout]() {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        return runJob(job, timeout);
    };
    co_return co_await SecureStoreGate::run(operation);
}

QCoro::Task<KeychainAccess::Result> KeychainAccess::remove(QString key) const
{
    const QString service = service_;
    const auto timeout = timeout_;
    const auto operation = [service, key, timeout]() {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        return runJob(job, timeout);
    };
    auto result = co_await SecureStoreGate::run(operation);
    if (result.status == Status::NotFound)
        result.status = Status::Ok;
    co_return result;
}
