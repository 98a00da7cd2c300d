// The device credential file shared with other programs: its bytes are written by whoever
// can write the user's folder. Each input becomes the file, then one entry is read back.
#include "platform_adapter/file_device_credential_store.h"
#include "platform_adapter/sodium_data_protector.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

QTemporaryDir *folder = nullptr;

QCoro::Task<> readEntries(FileDeviceCredentialStore &store)
{
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("RezadAzed")}) {
        try {
            (void)co_await store.read(name);
        } catch (const std::exception &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto protector = std::make_shared<SodiumDataProtector>(
        [](bool) -> QCoro::Task<QByteArray> { co_return QByteArray(32, 'k'); });
    FileDeviceCredentialStore store(folder->path(), protector);
    QDir().mkpath(store.directory());
    QFile file(store.filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    QCoro::waitFor(readEntries(store));
    return 0;
}
