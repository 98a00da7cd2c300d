/*
 * Builds the names this client gives the server from a version, a platform and a host name.
 * resolve() starts the version reader and a timer, waits until either settles their race, then
 * replaces blank values. The race is shared by the timer, the reader's task and resolve(), so a
 * late reader still finds it alive after resolve() has returned.
 */
#include "core/api/client_identity.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSysInfo>
#include <QTimer>

#include <memory>

namespace {

const QString kUnknownVersion = QStringLiteral("0.0.0");

// Whichever comes first settles it: the reader's answer or the time limit.
struct VersionRace {
    QPromise<void> settled;
    QString version;
};

QCoro::Task<> settleVersion(PackageInfoReader reader, std::shared_ptr<VersionRace> race)
{
    QString version;
    try {
        const PackageInfo info = co_await reader();
        version = info.version;
    } catch (...) {
        // A failed reader counts as an empty version, which resolve() turns into "0.0.0".
        version.clear();
    }
    // An answer after the time limit changes nothing. The version is stored before finish(),
    // because finishing lets resolve() go on and read it.
    if (!race->settled.future().isFinished()) {
        race->version = version;
        race->settled.finish();
    }
}

} // namespace

ClientIdentity::ClientIdentity(QString version, QString platform, std::optional<QString> hostName)
    : version_(std::move(version)), platform_(std::move(platform)), hostName_(std::move(hostName))
{}

QString ClientIdentity::header() const
{
    return QStringLiteral("rezadazed/") + version_ + QStringLiteral(" (") + platform_ + QLatin1Char(')');
}

QString ClientIdentity::deviceName() const
{
    if (hostName_)
        return QStringLiteral("RezadAzed ") + *hostName_ + QStringLiteral(" (") + platform_
               + QLatin1Char(')');
    return QStringLiteral("RezadAzed (") + platform_ + QLatin1Char(')');
}

QCoro::Task<ClientIdentity> ClientIdentity::resolve()
{
    co_return co_await resolve(&PackageInfo::read, QSysInfo::machineHostName());
}

QCoro::Task<ClientIdentity> ClientIdentity::resolve(PackageInfoReader reader, std::optional<QString> hostName,
                                                    std::chrono::milliseconds limit)
{
    auto race = std::make_shared<VersionRace>();
    race->settled.start();
    QFuture<void> settled = race->settled.future();
    QTimer::singleShot(limit, [race] {
        if (!race->settled.future().isFinished())
            race->settled.finish();
    });
    // Not awaited: a reader that never answers must not hold the start-up.
    settleVersion(std::move(reader), race);
    // If the timer wins, race->version is still empty here.
    co_await settled;

    QString version = race->version.trimmed();
    if (version.isEmpty())
        version = kUnknownVersion;
    // A host name of blanks only becomes none, so that deviceName() leaves it out; any other is
    // kept untrimmed.
    if (hostName && hostName->trimmed().isEmpty())
        hostName.reset();
    co_return ClientIdentity(version, QStringLiteral("windows"), hostName);
}
