// The protected store over the operating system's secret storage. Read failures read as
// absent and removal failures are ignored; write failures reach the caller. A store that does
// not answer in time fails reads and writes with SecureStoreUnavailable.
#pragma once

#include "platform_adapter/keychain_access.h"
#include "platform_adapter/secure_store.h"

class PlatformSecureStore : public SecureStore {
public:
    // The service name under which this application's entries are kept.
    static QString defaultService();

    explicit PlatformSecureStore(QString service = defaultService(),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    KeychainAccess keychain_;
};
