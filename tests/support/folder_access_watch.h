// Counts the opens and reads of the decoy files of one folder (inotify), to prove that nothing
// read them. works() is false where inotify is not available.
//
// Each file is watched on its own, never the folder: a folder's watch also reports every
// listing of the folder itself, and any other process walking the file system (an indexer, a
// `find /`) would then count as this program reading a decoy. A file's watch reports only the
// opening and reading of that file, which is what a decoy is there to catch. The files to
// watch are the regular files in the folder when the watch starts (or the ones named), so
// write the decoys first.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

class FolderAccessWatch {
public:
    // Watches every regular file that `folder` holds now.
    explicit FolderAccessWatch(const QString &folder) : FolderAccessWatch(filesIn(folder)) {}
    explicit FolderAccessWatch(const QStringList &files)
    {
#ifdef Q_OS_LINUX
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return;
        for (const QString &file : files) {
            if (inotify_add_watch(fd_, QFile::encodeName(file).constData(), kWatched) < 0) {
                close(fd_);
                fd_ = -1;
                return;
            }
            ++watched_;
        }
#else
        Q_UNUSED(files);
#endif
    }
    ~FolderAccessWatch()
    {
#ifdef Q_OS_LINUX
        if (fd_ >= 0)
            close(fd_);
#endif
    }
    FolderAccessWatch(const FolderAccessWatch &) = delete;
    FolderAccessWatch &operator=(const FolderAccessWatch &) = delete;

    // False also when there was no file to watch: a watch of nothing proves nothing.
    bool works() const
    {
        return fd_ >= 0 && watched_ > 0;
    }
    // The opens and reads of the watched files since the last call.
    int events()
    {
        int count = 0;
#ifdef Q_OS_LINUX
        if (fd_ < 0)
            return 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (char *p = buffer; p < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                // A removed file ends its watch with IN_IGNORED: not an access.
                if (event->mask & kWatched)
                    ++count;
                p += sizeof(inotify_event) + event->len;
            }
        }
#endif
        return count;
    }

private:
    static QStringList filesIn(const QString &folder)
    {
        QStringList files;
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            files << dir.filePath(name);
        return files;
    }

#ifdef Q_OS_LINUX
    static constexpr uint32_t kWatched = IN_OPEN | IN_ACCESS;
#endif
    int fd_ = -1;
    int watched_ = 0;
};
