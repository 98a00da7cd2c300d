// Reading a picked file whole, on a worker thread, up to a size the caller sets: a file too
// big for what the caller does with it is refused before it is read, and the window never
// waits on the disk.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace kit {

struct FileContent {
    enum class Status { read, tooLarge, unreadable };

    Status status = Status::unreadable;
    QByteArray bytes; // when read
    qint64 size = 0;  // the size on disk (also when refused)
};

// The content of the file at `path` when it holds at most `maxBytes`.
QCoro::Task<FileContent> readFileContent(QString path, qint64 maxBytes);

// The same, at once on the calling thread (what the worker runs).
FileContent readFileContentNow(const QString &path, qint64 maxBytes);

} // namespace kit
