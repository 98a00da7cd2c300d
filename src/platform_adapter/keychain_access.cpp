#include "platform_adapter/keychain_access.h"

#include "platform_adapter/secure_store_gate.h"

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

// No time-out here: the job keeps the gate until the store has really answered.
QCoro::Task<KeychainAccess::Result> runToEnd(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    const auto result = outcomeOf(job);
    job->deleteLater();
    co_return result;
}

} // namespace

// The operations below are named before being handed to the gate: g++ 12 destroys a lambda
// (or any aggregate) created inside a co_await expression twice.

KeychainAccess::KeychainAccess(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout)
{}

QCoro::Task<KeychainAccess::Result> KeychainAccess::perform(std::function<QKeychain::Job *()> makeJob) const
{
    const auto operation = [makeJob]() { return runToEnd(makeJob()); };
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
