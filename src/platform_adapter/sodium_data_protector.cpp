#include "platform_adapter/sodium_data_protector.h"

#include "platform_adapter/device_credential_error.h"
#include "platform_adapter/exclusive_file_lock.h"
#include "platform_adapter/file_device_credential_store.h"
#include "platform_adapter/keychain_access.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sodium.h>

#include <memory>

namespace {

enum Code {
    CodeInit = 1,       // libsodium could not start
    CodeKeyUnavailable, // the secret storage failed
    CodeKeyMissing,     // no key to open with
    CodeKeyInvalid,     // the stored key is not 32 bytes of base64
    CodeMalformed,      // sealed bytes too short or of an unknown version
    CodeAuthentication, // wrong key or altered bytes
};

const char *const kSeal = "crypto_secretbox_easy";
const char *const kOpen = "crypto_secretbox_open_easy";

[[noreturn]] void fail(const char *function, int code)
{
    throw DeviceCredentialError(
        QStringLiteral("Sodium %1 a échoué (code %2)").arg(QLatin1String(function)).arg(code).toStdString());
}

void ensureSodium(const char *function)
{
    if (sodium_init() < 0)
        fail(function, CodeInit);
}

} // namespace

SodiumDataProtector::SodiumDataProtector(KeySource keySource) : keySource_(std::move(keySource)) {}

SodiumDataProtector::~SodiumDataProtector()
{
    if (key_)
        sodium_memzero(key_->data(), size_t(key_->size()));
}

QCoro::Task<QByteArray> SodiumDataProtector::key(bool create)
{
    if (key_)
        co_return QByteArray(*key_);
    QByteArray key = co_await keySource_(create);
    if (key.size() != crypto_secretbox_KEYBYTES)
        fail(create ? kSeal : kOpen, CodeKeyInvalid);
    key_ = key;
    co_return key;
}

QCoro::Task<QByteArray> SodiumDataProtector::protect(QByteArray plain)
{
    ensureSodium(kSeal);
    const QByteArray k = co_await key(true);
    QByteArray sealed(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    out[0] = kVersion;
    unsigned char *nonce = out + 1;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(out + 1 + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(plain.constData()),
                              quint64(plain.size()), nonce,
                              reinterpret_cast<const unsigned char *>(k.constData()))
        != 0)
        fail(kSeal, CodeInit);
    co_return sealed;
}

QCoro::Task<QByteArray> SodiumDataProtector::unprotect(QByteArray sealed)
{
    ensureSodium(kOpen);
    constexpr int header = 1 + crypto_secretbox_NONCEBYTES;
    if (sealed.size() < header + int(crypto_secretbox_MACBYTES) || sealed.at(0) != kVersion)
        fail(kOpen, CodeMalformed);
    const QByteArray k = co_await key(false);
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - header - int(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), in + header,
                                   quint64(sealed.size() - header), in + 1,
                                   reinterpret_cast<const unsigned char *>(k.constData()))
        != 0)
        fail(kOpen, CodeAuthentication);
    co_return plain;
}

QString SodiumDataProtector::defaultKeyLockPath()
{
    const QString directory = FileDeviceCredentialStore::defaultDirectory();
    if (directory.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(directory).filePath(QStringLiteral("device_credentials.key.lock")));
}

SodiumDataProtector::KeySource SodiumDataProtector::keychainKeySource(QString service, QString entry,
                                                                      QString lockPath)
{
    KeyVault vault;
    vault.read = [service, entry]() { return KeychainAccess(service).read(entry); };
    vault.write = [service, entry](QString value) { return KeychainAccess(service).write(entry, value); };
    return sharedKeySource(std::move(vault), lockPath.isEmpty() ? defaultKeyLockPath() : lockPath);
}

namespace {

// What the vault holds: the key, or absent when it surely holds none.
QCoro::Task<std::optional<QByteArray>> storedKey(const SodiumDataProtector::KeyVault &vault,
                                                 const char *function)
{
    const auto found = co_await vault.read();
    if (found.status == KeychainAccess::Status::Ok) {
        const auto decoded = QByteArray::fromBase64Encoding(found.value.toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(function, CodeKeyInvalid);
        co_return *decoded;
    }
    // Only a confirmed absence may lead to a new key: replacing a key that merely could not
    // be read (or was not answered in time) would make every stored value unreadable.
    if (found.status != KeychainAccess::Status::NotFound)
        fail(function, CodeKeyUnavailable);
    co_return std::nullopt;
}

// The lock fails at once when held elsewhere: it is tried again for a while.
QCoro::Task<std::unique_ptr<ExclusiveFileLock>> takeLock(QString path, const char *function)
{
    constexpr int kAttempts = 100;
    constexpr auto kPause = std::chrono::milliseconds(50);
    const QString directory = QFileInfo(path).absolutePath();
    if (path.isEmpty() || !QDir().mkpath(directory))
        fail(function, CodeKeyUnavailable);
#ifndef _WIN32
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    for (int attempt = 1;; ++attempt) {
        try {
            co_return std::make_unique<ExclusiveFileLock>(path);
        } catch (const DeviceCredentialError &) {
            if (attempt >= kAttempts)
                fail(function, CodeKeyUnavailable);
        }
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(kPause);
        co_await pause;
    }
}

} // namespace

SodiumDataProtector::KeySource SodiumDataProtector::sharedKeySource(KeyVault vault, QString lockPath)
{
    return [vault, lockPath](bool create) -> QCoro::Task<QByteArray> {
        const char *function = create ? kSeal : kOpen;
        if (auto key = co_await storedKey(vault, function))
            co_return *key;
        if (!create)
            fail(function, CodeKeyMissing);
        // Another program, or another first use in this one, may be making the key right now:
        // the one that holds the lock makes it, the others find it once they hold it.
        const auto lock = co_await takeLock(lockPath, function);
        if (auto key = co_await storedKey(vault, function))
            co_return *key;
        ensureSodium(function);
        QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
        const auto written = co_await vault.write(QString::fromLatin1(key.toBase64()));
        if (written.status != KeychainAccess::Status::Ok)
            fail(function, CodeKeyUnavailable);
        co_return key;
    };
}
