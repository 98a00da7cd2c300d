// Seals values with XSalsa20-Poly1305 (libsodium secret box, random nonce) under a 32-byte
// key. Sealed bytes: one version byte, the nonce, then the box.
#pragma once

#include "platform_adapter/data_protector.h"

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
    static KeySource keychainKeySource(QString service = QStringLiteral("Corvane VelboID"),
                                       QString entry = QStringLiteral("device_credentials.key"));

private:
    QCoro::Task<QByteArray> key(bool create);

    KeySource keySource_;
    std::optional<QByteArray> key_;
};
