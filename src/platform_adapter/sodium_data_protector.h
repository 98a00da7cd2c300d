// Seals values with XSalsa20-Poly1305 (libsodium secret box, random nonce) under a 32-byte
// key. Sealed bytes: one version byte, the nonce, then the box.
#pragma once

#include "platform_adapter/data_protector.h"
#include "platform_adapter/keychain_access.h"

#include <QString>

#include <functional>
#include <optional>

class SodiumDataProtector : public DataProtector {
public:
    static constexpr char kVersion = 1;

    // Gives the key. With `create`, a missing key is made and kept; without, a missing key
    // fails. Fails with DeviceCredentialError.
    using KeySource = std::function<QCoro::Task<QByteArray>(bool create)>;

    explicit SodiumDataProtector(KeySource keySource);
    ~SodiumDataProtector() override;

    QCoro::Task<QByteArray> protect(QByteArray plain) override;
    QCoro::Task<QByteArray> unprotect(QByteArray sealed) override;

    // The key kept in the secret storage under (service, entry), shared by the suite's apps.
    // A missing key is made once: under an exclusive lock on `lockPath` (default: beside the
    // device credential file), taken by every program and every first use, and looked for
    // again once the lock is held.
    static KeySource keychainKeySource(QString service = QStringLiteral("Corvane VelboID"),
                                       QString entry = QStringLiteral("device_credentials.key"),
                                       QString lockPath = {});

    // Where a key is kept, as text (base64); read gives Ok, NotFound, Failed or TimedOut.
    struct KeyVault {
        std::function<QCoro::Task<KeychainAccess::Result>()> read;
        std::function<QCoro::Task<KeychainAccess::Result>(QString)> write;
    };
    // The rules of keychainKeySource over any vault.
    static KeySource sharedKeySource(KeyVault vault, QString lockPath);
    static QString defaultKeyLockPath();

private:
    QCoro::Task<QByteArray> key(bool create);

    KeySource keySource_;
    std::optional<QByteArray> key_;
};
