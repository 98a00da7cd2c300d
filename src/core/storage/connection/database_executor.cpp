#include "core/storage/connection/database_executor.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The cache holds mail bodies: its folder is the user's alone, and so is the file, which
// SQLite's journal and shared-memory files copy their mode from.
void restrictToOwner([[maybe_unused]] const QString &folder, [[maybe_unused]] const QString &file)
{
#ifndef Q_OS_WIN
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        ::chmod((path + suffix).constData(), 0600);
#endif
}

} // namespace

// Owns the QSqlDatabase connection: created, used and removed on the worker thread only
// (a connection is bound to the thread that made it).
class DatabaseWorker : public QObject {
public:
    DatabaseWorker(DatabaseExecutor::FolderProvider folder, QString fileName)
        : folder_(std::move(folder)), fileName_(std::move(fileName))
    {
        static QAtomicInteger<quint64> counter;
        connectionName_ = QStringLiteral("rz-local-database-%1").arg(++counter);
    }

    void setSetup(DatabaseExecutor::Setup setup) { setup_ = std::move(setup); }

    SqlResult run(const QList<SqlStatement> &statements, DatabaseExecutor::Grouping grouping)
    {
        const bool inTransaction = grouping == DatabaseExecutor::Grouping::oneTransaction;
        SqlResult result;
        result.error = ensureOpen();
        if (!result.ok())
            return result;
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (inTransaction && !db.transaction()) {
            result.error = db.lastError().text();
            return result;
        }
        // A batch often repeats one statement with other values (a page of rows): it is
        // prepared once and bound again for each row.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString *prepared = nullptr;
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const bool last = i == statements.size() - 1;
            const SqlStatement &statement = statements[i];
            if (!prepared || *prepared != statement.sql) {
                if (!query.prepare(statement.sql)) {
                    result.error = query.lastError().text();
                    prepared = nullptr;
                } else {
                    prepared = &statement.sql;
                }
            }
            if (prepared)
                result.error = execute(query, statement, last ? &result : nullptr);
            if (!result.ok()) {
                if (inTransaction)
                    db.rollback();
                result.rows.clear();
                return result;
            }
        }
        if (inTransaction && !db.commit()) {
            result.error = db.lastError().text();
            result.rows.clear();
            db.rollback();
        }
        return result;
    }

    void close()
    {
        if (!opened_)
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
        opened_ = false;
    }

private:
    // The driver binds a null QString as SQL NULL; only a null QVariant should mean NULL,
    // so an empty text stays an empty text.
    static QVariant bindable(const QVariant &value)
    {
        if (!value.isNull() && value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull())
            return QVariant(QString::fromLatin1(""));
        return value;
    }

    // Runs the prepared `query` with the statement's values.
    static QString execute(QSqlQuery &query, const SqlStatement &statement, SqlResult *out)
    {
        for (qsizetype i = 0; i < statement.binds.size(); ++i)
            query.bindValue(int(i), bindable(statement.binds.at(i)));
        if (!query.exec())
            return query.lastError().text();
        if (out) {
            const int columns = query.record().count();
            while (query.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row.append(query.value(c));
                out->rows.append(std::move(row));
            }
            out->rowsAffected = query.numRowsAffected();
        }
        // Reset, still prepared: no statement stays in progress when the batch commits.
        query.finish();
        return {};
    }

    // Opens the file on first use. A failure is not remembered: the next statement tries
    // again, so a folder that becomes reachable later is picked up.
    QString ensureOpen()
    {
        if (opened_)
            return {};
        const QString folder = folder_ ? folder_() : QString();
        if (folder.isEmpty())
            return QStringLiteral("no application data folder");
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create the folder %1").arg(folder);
        restrictToOwner(folder, QDir(folder).filePath(fileName_));
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
            db.setDatabaseName(QDir(folder).filePath(fileName_));
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                error = applyPragmas(db);
                if (error.isEmpty() && setup_)
                    error = setup_(db);
                if (!error.isEmpty())
                    db.close();
            }
        }
        if (!error.isEmpty()) {
            QSqlDatabase::removeDatabase(connectionName_);
            return error;
        }
        opened_ = true;
        return {};
    }

    static QString applyPragmas(QSqlDatabase &db)
    {
        // WAL lets the single writer commit without blocking readers of other processes
        // and costs one sync per checkpoint rather than per transaction; with WAL,
        // synchronous=NORMAL keeps the file consistent after a crash.
        const char *pragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                 "PRAGMA busy_timeout=5000"};
        for (const char *pragma : pragmas) {
            QSqlQuery query(db);
            if (!query.exec(QString::fromLatin1(pragma)))
                return query.lastError().text();
        }
        return {};
    }

    DatabaseExecutor::FolderProvider folder_;
    QString fileName_;
    DatabaseExecutor::Setup setup_;
    QString connectionName_;
    bool opened_ = false;
};

DatabaseExecutor::DatabaseExecutor(FolderProvider folder, QString fileName)
    : thread_(std::make_unique<QThread>())
{
    worker_ = new DatabaseWorker(std::move(folder), std::move(fileName));
    thread_->setObjectName(QStringLiteral("LocalDatabase"));
    worker_->moveToThread(thread_.get());
    thread_->start();
}

DatabaseExecutor::~DatabaseExecutor()
{
    // Statements queued before this point still run (the queue is FIFO); then the
    // connection is removed on its own thread.
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete worker_;
}

void DatabaseExecutor::setSetup(Setup setup)
{
    QMetaObject::invokeMethod(
        worker_, [w = worker_, setup = std::move(setup)]() mutable { w->setSetup(std::move(setup)); },
        Qt::QueuedConnection);
}

QFuture<SqlResult> DatabaseExecutor::run(QList<SqlStatement> statements, Grouping grouping)
{
    auto promise = std::make_shared<QPromise<SqlResult>>();
    QFuture<SqlResult> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_, promise, statements = std::move(statements), grouping] {
            promise->addResult(w->run(statements, grouping));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}
