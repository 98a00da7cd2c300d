// The device-wide file of named secrets shared by the suite's desktop apps of one user.
#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class DeviceCredentialStore {
public:
    virtual ~DeviceCredentialStore() = default;

    // The entry's value, absent when there is none. Fails with DeviceCredentialError when
    // the stored value cannot be decoded or unprotected.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // Stores or replaces the entry. Fails when the lock is held elsewhere, the value cannot
    // be protected or the file cannot be written.
    virtual QCoro::Task<> write(QString name, QString value) = 0;
    // Removes the entry; fails like write().
    virtual QCoro::Task<> remove(QString name) = 0;
};

// The file-based store at its shared location, with this platform's data protection.
std::shared_ptr<DeviceCredentialStore> createDeviceCredentialStore();
