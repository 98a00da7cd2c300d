// The device credential file shared with the suite's other desktop apps: one JSON object of
// entry name -> base64 of the protected value, replaced through a temporary file under an
// exclusive lock file. Its location, format and locking are an interface with those apps.
#pragma once

#include "platform_adapter/device_credential_store.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class DataProtector;

class FileDeviceCredentialStore : public DeviceCredentialStore {
public:
    // Entry name -> base64 text, in file order.
    using Entries = std::vector<std::pair<QString, QString>>;

    // The store folder: <base>/Corvane/VelboID, where base is LOCALAPPDATA, else APPDATA,
    // else (outside Windows) the user's data folder, else a private temporary folder.
    static QString defaultDirectory();

    FileDeviceCredentialStore(QString directory, std::shared_ptr<DataProtector> protector);

    QString directory() const { return directory_; }
    QString filePath() const;
    QString lockFilePath() const { return filePath() + QStringLiteral(".lock"); }
    QString tempFilePath() const { return filePath() + QStringLiteral(".tmp"); }

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString value) override;
    QCoro::Task<> remove(QString name) override;

private:
    // Strict loads (under the lock) fail on an I/O error instead of reading as empty, so a
    // read failure never leads to a save that drops the other apps' entries.
    Entries load(bool strict);
    void save(const Entries &entries);
    void ensureDirectory() const;

    QString directory_;
    std::shared_ptr<DataProtector> protector_;
    std::optional<Entries> cache_;
};
