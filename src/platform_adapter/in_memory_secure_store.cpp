/*
 * Serves entries from a map and logs each interface call before deciding its outcome, so failed
 * calls appear in the log too. The answering switch is checked ahead of the write mode; removals
 * heed neither.
 */
#include "platform_adapter/in_memory_secure_store.h"

#include "platform_adapter/secure_store_error.h"

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    calls_.append(QStringLiteral("read ") + key);
    if (!answering_)
        throw SecureStoreUnavailable("read of " + key.toStdString() + " not answered");
    co_return value(key);
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value)
{
    calls_.append(QStringLiteral("write ") + key);
    if (!answering_)
        throw SecureStoreUnavailable("write of " + key.toStdString() + " not answered");
    // Reached only when answering. Refuse throws, while Discard leaves any earlier value in place,
    // so a later read returns that one.
    switch (writeMode_) {
    case WriteMode::Store:
        values_.insert(key, value);
        break;
    case WriteMode::Refuse:
        throw SecureStoreError("write refused for key " + key.toStdString());
    case WriteMode::Discard:
        break;
    }
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key)
{
    calls_.append(QStringLiteral("remove ") + key);
    values_.remove(key);
    // Makes the function a coroutine, which its Task return type needs.
    co_return;
}

// An absent key gives no value, distinct from a stored empty string.
std::optional<QString> InMemorySecureStore::value(const QString &key) const
{
    auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}
