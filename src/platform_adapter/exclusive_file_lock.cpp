/*
 * Holds an exclusive lock on a file for the lifetime of an object, with LockFileEx on Windows and
 * flock elsewhere. The constructor either ends with the lock held or throws, so the destructor can
 * release without checking. The file itself is left in place on release.
 */
#include "platform_adapter/exclusive_file_lock.h"

#include "platform_adapter/device_credential_error.h"

#ifdef _WIN32
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {
[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason)
{
    throw DeviceCredentialError(QStringLiteral("%1 %2 : %3").arg(what, path, reason).toStdString());
}
} // namespace

#ifdef _WIN32

ExclusiveFileLock::ExclusiveFileLock(const QString &path)
{
    // Sharing is wide open so that a second holder gets past the opening and is turned away by the
    // lock itself.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail(QStringLiteral("ouverture du verrou impossible"), path,
             QStringLiteral("code %1").arg(qulonglong(GetLastError())));
    OVERLAPPED overlapped{};
    // The zeroed offset and the maximal length cover the whole range, so even an empty file can be
    // locked.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &overlapped)) {
        // Saved first, because CloseHandle may change the last error.
        const DWORD code = GetLastError();
        CloseHandle(h);
        fail(QStringLiteral("verrou deja pris"), path, QStringLiteral("code %1").arg(qulonglong(code)));
    }
    handle_ = h;
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    HANDLE h = static_cast<HANDLE>(handle_);
    OVERLAPPED overlapped{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &overlapped); // a failed release changes nothing
    CloseHandle(h);
}

#else

ExclusiveFileLock::ExclusiveFileLock(const QString &path)
{
    const QByteArray native = path.toLocal8Bit();
    // O_CLOEXEC keeps launched programs from inheriting the descriptor, and the lock with it.
    fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fail(QStringLiteral("ouverture du verrou impossible"), path,
             QString::fromLocal8Bit(std::strerror(errno)));
    // flock belongs to the opened file, so a second object in this same process is refused too.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        // The destructor does not run when a constructor throws, hence the explicit close above.
        fd_ = -1;
        fail(QStringLiteral("verrou deja pris"), path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    ::flock(fd_, LOCK_UN); // a failed release changes nothing: closing drops the lock anyway
    ::close(fd_);
}

#endif
