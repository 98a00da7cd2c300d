// Protection of the device credential file's values for the current user: Windows data
// protection on Windows, elsewhere a secret box under a key kept in the secret storage.
#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <memory>

class DataProtector {
public:
    virtual ~DataProtector() = default;

    // Both fail with DeviceCredentialError ("<mechanism> <function> a échoué (code <n>)").
    virtual QCoro::Task<QByteArray> protect(QByteArray plain) = 0;
    virtual QCoro::Task<QByteArray> unprotect(QByteArray sealed) = 0;

    // The protector of this platform.
    static std::shared_ptr<DataProtector> createDefault();
};
