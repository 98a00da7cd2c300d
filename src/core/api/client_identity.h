// How this client names itself to the server: the "X-Dozozadove-Client" header and the
// device name of the app token.
#pragma once

#include "core/api/package_info.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class ClientIdentity {
public:
    static constexpr const char *kHeaderName = "X-Dozozadove-Client";

    ClientIdentity(QString version, QString platform, std::optional<QString> hostName);

    const QString &version() const { return version_; }
    const QString &platform() const { return platform_; }
    const std::optional<QString> &hostName() const { return hostName_; }

    // "rezadazed/<version> (<platform>)"
    QString header() const;
    // "RezadAzed <host> (<platform>)", or "RezadAzed (<platform>)" without a host name.
    QString deviceName() const;

    // Never fails: a reader that fails, answers an empty version or takes longer than
    // `limit` gives "0.0.0"; an empty host name gives none.
    static QCoro::Task<ClientIdentity> resolve();
    static QCoro::Task<ClientIdentity> resolve(PackageInfoReader reader, std::optional<QString> hostName,
                                               std::chrono::milliseconds limit = std::chrono::seconds(2));

private:
    QString version_;
    QString platform_;
    std::optional<QString> hostName_;
};
