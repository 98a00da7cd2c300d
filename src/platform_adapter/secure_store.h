// The protected per-user key-value store holding the session's secrets: the operating
// system's secret storage in the program, a map in tests.
#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The stored text; absent when the key is missing or could not be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Fails with SecureStoreError when the value could not be stored.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Never fails: a removal that could not be made is only reported.
    virtual QCoro::Task<> remove(QString key) = 0;
};
