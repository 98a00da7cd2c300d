// A protected store kept in memory, for tests and for runs without a secret service. It
// records every call and can be told to refuse or to lose writes.
#pragma once

#include "platform_adapter/secure_store.h"

#include <QMap>
#include <QStringList>

class InMemorySecureStore : public SecureStore {
public:
    enum class WriteMode {
        Store,   // writes are kept
        Refuse,  // writes fail with SecureStoreError
        Discard, // writes report success but keep nothing
    };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    void setWriteMode(WriteMode mode) { writeMode_ = mode; }
    // A store that does not answer: reads and writes fail with SecureStoreUnavailable.
    void setAnswering(bool answering) { answering_ = answering; }

    // Direct access to the entries, bypassing the call log.
    void set(const QString &key, const QString &value) { values_.insert(key, value); }
    std::optional<QString> value(const QString &key) const;
    bool contains(const QString &key) const { return values_.contains(key); }
    const QMap<QString, QString> &values() const { return values_; }

    // Calls made through the interface, as "read <key>", "write <key>", "remove <key>".
    const QStringList &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    QMap<QString, QString> values_;
    QStringList calls_;
    WriteMode writeMode_ = WriteMode::Store;
    bool answering_ = true;
};
