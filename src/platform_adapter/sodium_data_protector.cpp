#include "platform_adapter/sodium_data_protector.h"

#include "platform_adapter/device_credential_error.h"
#include "platform_adapter/keychain_access.h"

#include <sodium.h>

namespace {

enum Code {
    CodeInit = 1,        // libsodium could not start
    CodeKeyUnavailable,  // the secret storage failed
    CodeKeyMissing,      // no key to open with
    CodeKeyInvalid,      // the stored key is not 32 bytes of base64
    CodeMalformed,       // sealed bytes too short or of an unknown version
    CodeAuthentication,  // wrong key or altered bytes
};

const char *const kSeal = "crypto_secretbox_easy";
const char *const kOpen = "crypto_secretbox_open_easy";

[[noreturn]] void fail(const char *function, int code)
{
    throw DeviceCredentialError(
        QStringLiteral("Sodium %1 a échoué (code %2)").arg(QLatin1String(function)).arg(code)
            .toStdString());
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

SodiumDataProtector::KeySource SodiumDataProtector::keychainKeySource(QString service, QString entry)
{
    return [service, entry](bool create) -> QCoro::Task<QByteArray> {
        const KeychainAccess keychain(service);
        const char *function = create ? kSeal : kOpen;
        const auto found = co_await keychain.read(entry);
        if (found.status == KeychainAccess::Status::Ok) {
            const auto decoded = QByteArray::fromBase64Encoding(
                found.value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(function, CodeKeyInvalid);
            co_return *decoded;
        }
        // Only a confirmed absence may lead to a new key: replacing a key that merely could
        // not be read would make every stored value unreadable.
        if (found.status == KeychainAccess::Status::Failed)
            fail(function, CodeKeyUnavailable);
        if (!create)
            fail(function, CodeKeyMissing);
        ensureSodium(function);
        QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
        const auto written = co_await keychain.write(entry, QString::fromLatin1(key.toBase64()));
        if (written.status != KeychainAccess::Status::Ok)
            fail(function, CodeKeyUnavailable);
        co_return key;
    };
}
