// Runs SQL against one SQLite file on a worker thread of its own, so file input and
// output never block the UI loop. The file is opened on the first statement; a setup
// function (schema creation, migrations) runs on the worker right after opening.
#pragma once

#include "core/storage/connection/sql_result.h"
#include "core/storage/connection/sql_statement.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QSqlDatabase;
class QThread;
class DatabaseWorker;

class DatabaseExecutor {
public:
    // Gives the folder that holds the file. Called on the worker thread, on first use.
    using FolderProvider = std::function<QString()>;
    // Runs on the worker after the file is opened; returns an error text, empty on success.
    using Setup = std::function<QString(QSqlDatabase &)>;

    DatabaseExecutor(FolderProvider folder, QString fileName);
    ~DatabaseExecutor();
    DatabaseExecutor(const DatabaseExecutor &) = delete;
    DatabaseExecutor &operator=(const DatabaseExecutor &) = delete;

    // Must be called before the first statement.
    void setSetup(Setup setup);

    enum class Grouping {
        eachAlone,      // each statement stands on its own
        oneTransaction, // all in one transaction, rolled back on the first failure
    };

    // Queues the statements; they run one at a time, in the order queued. The result holds
    // the rows of the last statement.
    QFuture<SqlResult> run(QList<SqlStatement> statements, Grouping grouping);

private:
    std::unique_ptr<QThread> thread_;
    DatabaseWorker *worker_ = nullptr; // lives on thread_
};
