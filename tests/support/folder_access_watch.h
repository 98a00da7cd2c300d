// Counts the opens and reads of the files of one folder (inotify), to prove that nothing
// read a canary file. works() is false where inotify is not available.
#pragma once

#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

class FolderAccessWatch {
public:
    explicit FolderAccessWatch(const QString &folder)
    {
#ifdef Q_OS_LINUX
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0
            && inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) < 0) {
            close(fd_);
            fd_ = -1;
        }
#else
        Q_UNUSED(folder);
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

    bool works() const
    {
        return fd_ >= 0;
    }
    // The accesses since the last call.
    int events()
    {
        int count = 0;
#ifdef Q_OS_LINUX
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (char *p = buffer; p < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                ++count;
                p += sizeof(inotify_event) + event->len;
            }
        }
#endif
        return count;
    }

private:
    int fd_ = -1;
};
