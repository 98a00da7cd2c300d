/*
 * Reads a file into memory under a byte limit, directly or as a task on the global thread pool
 * whose promise resumes the awaiting coroutine.
 */
#include "kit/dialogs/file_content.h"

#include "kit/server_writes.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace kit {

FileContent readFileContentNow(const QString &path, qint64 maxBytes)
{
    FileContent content;
    QFile file(path);
    // The status starts as unreadable, so a failed open or read returns without setting it.
    if (!file.open(QIODevice::ReadOnly))
        return content;
    content.size = file.size();
    if (content.size > maxBytes) {
        content.status = FileContent::Status::tooLarge;
        return content;
    }
    // At most one byte past the limit: a file that grew since it was measured is refused too.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        content.status = FileContent::Status::tooLarge;
        // With a limit of 10, a file measured at 10 bytes that grew to 15 yields 11 bytes here,
        // and 11 is the size reported.
        content.size = qMax(content.size, qint64(bytes.size()));
        return content;
    }
    if (file.error() != QFileDevice::NoError)
        return content;
    content.status = FileContent::Status::read;
    content.size = bytes.size();
    content.bytes = std::move(bytes);
    return content;
}

QCoro::Task<FileContent> readFileContent(QString path, qint64 maxBytes)
{
    // Shared with the task, so the promise outlives this coroutine if that ends first.
    auto promise = std::make_shared<QPromise<FileContent>>();
    QFuture<FileContent> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, maxBytes] {
        promise->addResult(readFileContentNow(path, maxBytes));
        promise->finish();
    });
    const FileContent content = co_await carried(future);
    co_return content;
}

} // namespace kit
