// An exclusive lock over a whole file, taken without waiting: when another holder has it,
// the attempt fails at once. Released when the object goes.
#pragma once

#include <QString>

#include <memory>

class ExclusiveFileLock {
public:
    // Opens `path` for writing (created when missing; never truncated, so a failed attempt
    // leaves it as it was) and locks it.
    // Fails with DeviceCredentialError carrying the file system's reason.
    explicit ExclusiveFileLock(const QString &path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

private:
#ifdef _WIN32
    void *handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
