#include "core/api/client_identity.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSysInfo>
#include <QTimer>

#include <memory>

namespace {

const QString kUnknownVersion = QStringLiteral("0.0.0");

// Hands the reader's version to the promise unless the time limit settled it first.
QCoro::Task<> settleVersion(PackageInfoReader reader, std::shared_ptr<QPromise<QString>> promise)
{
    QString version;
    try {
        version = (co_await reader()).version;
    } catch (...) {
        version.clear();
    }
    if (!promise->future().isFinished()) {
        promise->addResult(version);
        promise->finish();
    }
}

} // namespace

ClientIdentity::ClientIdentity(QString version, QString platform, std::optional<QString> hostName)
    : version_(std::move(version)), platform_(std::move(platform)), hostName_(std::move(hostName))
{
}

QString ClientIdentity::header() const
{
    return QStringLiteral("rezadazed/") + version_ + QStringLiteral(" (") + platform_ + QLatin1Char(')');
}

QString ClientIdentity::deviceName() const
{
    if (hostName_)
        return QStringLiteral("RezadAzed ") + *hostName_ + QStringLiteral(" (") + platform_ + QLatin1Char(')');
    return QStringLiteral("RezadAzed (") + platform_ + QLatin1Char(')');
}

QCoro::Task<ClientIdentity> ClientIdentity::resolve()
{
    co_return co_await resolve(&PackageInfo::read, QSysInfo::machineHostName());
}

QCoro::Task<ClientIdentity> ClientIdentity::resolve(PackageInfoReader reader,
                                                    std::optional<QString> hostName,
                                                    std::chrono::milliseconds limit)
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    QTimer::singleShot(limit, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    // Not awaited: a reader that never answers must not hold the start-up.
    settleVersion(std::move(reader), promise);
    co_await future;

    QString version = future.resultCount() > 0 ? future.result().trimmed() : QString();
    if (version.isEmpty())
        version = kUnknownVersion;
    if (hostName && hostName->trimmed().isEmpty())
        hostName.reset();
    co_return ClientIdentity(version, QStringLiteral("windows"), hostName);
}
