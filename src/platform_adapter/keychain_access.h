// Calls into the operating system's secret storage (qtkeychain), each one queued on the
// process-wide gate, with the outcome told apart: found, missing, failed or not answered in
// time.
#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace QKeychain {
class Job;
}

class KeychainAccess {
public:
    // TimedOut: the store gave no answer within the time-out, counted from the call (waiting
    // behind earlier calls included). The call itself still runs to its end, and the gate stays
    // shut until it has, so no later call overtakes it.
    enum class Status { Ok, NotFound, Failed, TimedOut };

    struct Result {
        Status status = Status::Failed;
        QString value; // the text read, for a successful read
        QString error; // the store's reason, for a failure
    };

    explicit KeychainAccess(QString service, std::chrono::milliseconds timeout = std::chrono::seconds(15));

    const QString &service() const { return service_; }

    QCoro::Task<Result> read(QString key) const;
    QCoro::Task<Result> write(QString key, QString value) const;
    // A missing entry counts as removed (status Ok).
    QCoro::Task<Result> remove(QString key) const;

private:
    QCoro::Task<Result> perform(std::function<QKeychain::Job *()> makeJob) const;

    QString service_;
    std::chrono::milliseconds timeout_;
};
