// Calls into the operating system's secret storage (qtkeychain), each one queued on the
// process-wide gate and bounded by a time-out, with the outcome told apart: found, missing
// or failed.
#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>

class KeychainAccess {
public:
    enum class Status { Ok, NotFound, Failed };

    struct Result {
        Status status = Status::Failed;
        QString value; // the text read, for a successful read
        QString error; // the store's reason, for a failure
    };

    explicit KeychainAccess(QString service,
                            std::chrono::milliseconds timeout = std::chrono::seconds(15));

    const QString &service() const { return service_; }

    QCoro::Task<Result> read(QString key) const;
    QCoro::Task<Result> write(QString key, QString value) const;
    // A missing entry counts as removed (status Ok).
    QCoro::Task<Result> remove(QString key) const;

private:
    QString service_;
    std::chrono::milliseconds timeout_;
};
