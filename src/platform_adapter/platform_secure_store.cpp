/*
 * Turns the outcome of a keychain call into what a secure store promises: a value, an absent
 * optional, a quiet return or an exception. Each operation awaits one call on keychain_, which
 * holds the service name and the time-out, and then decides by the status that came back. The key
 * is taken by value, so it is still there after the wait for the messages.
 */
#include "platform_adapter/platform_secure_store.h"

#include "platform_adapter/secure_store_error.h"

#include <QDebug>

// The console lines below name the key and the store's reason only; values never appear.

QString PlatformSecureStore::defaultService()
{
    // Entries are looked up by service and key together: under a changed name, those already
    // stored would no longer be found.
    return QStringLiteral("RezadAzed");
}

PlatformSecureStore::PlatformSecureStore(QString service, std::chrono::milliseconds timeout)
    : keychain_(std::move(service), timeout)
{}

QCoro::Task<std::optional<QString>> PlatformSecureStore::read(QString key)
{
    const auto result = co_await keychain_.read(key);
    switch (result.status) {
    case KeychainAccess::Status::Ok:
        co_return result.value;
    case KeychainAccess::Status::NotFound:
        co_return std::nullopt;
    case KeychainAccess::Status::TimedOut:
        qInfo().noquote() << QStringLiteral(">>>>> [SECSTORE] lecture SANS REPONSE key=%1 error=%2")
                                 .arg(key, result.error);
        throw SecureStoreUnavailable(
            QStringLiteral("read of %1 not answered: %2").arg(key, result.error).toStdString());
    // Leaves the switch for the log line below and then reads as absent, so only the console tells
    // this case from a missing key.
    case KeychainAccess::Status::Failed:
        break;
    }
    qInfo().noquote() << QStringLiteral(">>>>> [SECSTORE] read FAILED key=%1 error=%2 -> returning null")
                             .arg(key, result.error);
    co_return std::nullopt;
}

QCoro::Task<> PlatformSecureStore::write(QString key, QString value)
{
    const auto result = co_await keychain_.write(key, value);
    if (result.status == KeychainAccess::Status::Ok)
        co_return;
    qInfo().noquote() << QStringLiteral(">>>>> [SECSTORE] write FAILED key=%1 error=%2\n%3")
                             .arg(key, result.error,
                                  QStringLiteral("    at PlatformSecureStore::write(%1)").arg(key));
    // The write may still reach the store later, since the operation runs to its end. A handler
    // for SecureStoreError catches this one too, being its base.
    if (result.status == KeychainAccess::Status::TimedOut)
        throw SecureStoreUnavailable(
            QStringLiteral("write of %1 not answered: %2").arg(key, result.error).toStdString());
    throw SecureStoreError(QStringLiteral("write of %1 failed: %2").arg(key, result.error).toStdString());
}

QCoro::Task<> PlatformSecureStore::remove(QString key)
{
    const auto result = co_await keychain_.remove(key);
    // A missing entry never shows up here, because KeychainAccess::remove has already turned
    // NotFound into Ok.
    if (result.status == KeychainAccess::Status::Failed || result.status == KeychainAccess::Status::TimedOut)
        qInfo().noquote() << QStringLiteral(">>>>> [SECSTORE] delete FAILED key=%1 error=%2")
                                 .arg(key, result.error);
}
