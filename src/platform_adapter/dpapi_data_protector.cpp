/*
 * Seals and unseals bytes through one helper that calls the matching DPAPI function and turns a
 * failure into DeviceCredentialError. Both methods do their work without suspending, and the error
 * reaches the caller when the task is awaited.
 */
#include "platform_adapter/dpapi_data_protector.h"

#ifdef Q_OS_WIN

#include "platform_adapter/device_credential_error.h"

#include <qt_windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

namespace {

QByteArray dpapi(const QByteArray &bytes, bool protect)
{
    // A zero-filled native copy of the input; the output is allocated by the system.
    std::vector<BYTE> buffer(size_t(bytes.size()) + 1, 0);
    if (!bytes.isEmpty())
        std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
    // The size leaves out the spare byte, which only keeps the pointer non-null for empty input.
    DATA_BLOB in{DWORD(bytes.size()), buffer.data()};
    DATA_BLOB out{0, nullptr};
    const BOOL ok = protect ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                               CRYPTPROTECT_UI_FORBIDDEN, &out)
                            : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                 CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) {
        // Read at once, before another system call can replace it.
        const DWORD code = GetLastError();
        throw DeviceCredentialError(
            QStringLiteral("DPAPI %1 a échoué (code %2)")
                .arg(protect ? QStringLiteral("CryptProtectData") : QStringLiteral("CryptUnprotectData"))
                .arg(qulonglong(code))
                .toStdString());
    }
    QByteArray result(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // DPAPI leaves its output buffer to the caller to free, so it is released once the bytes are
    // copied.
    LocalFree(out.pbData);
    return result;
}

} // namespace

QCoro::Task<QByteArray> DpapiDataProtector::protect(QByteArray plain)
{
    co_return dpapi(plain, true);
}

QCoro::Task<QByteArray> DpapiDataProtector::unprotect(QByteArray sealed)
{
    co_return dpapi(sealed, false);
}

#endif
