/*
 * Fetches the release manifest, compares it with the installed package and reports whether an
 * update can be offered. checkOrThrow does the work and lets errors out, check turns them into a
 * failed status, and checkThrottled runs check at most once per interval, using a time stamp kept
 * in the preferences.
 */
#include "core/desktop/app_update/update_checker.h"

#include "core/error/app_error.h"
#include "kit/clock.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcUpdate, "update")

namespace {

constexpr qint64 kThrottleSeconds = 86'400;

// Local time without a zone, with six fractional digits ("2026-12-13T15:50:34.123000").
QString localStamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<QDateTime> readLocalStamp(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,9}))?$"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    // Padding and then cutting gives exactly three digits of milliseconds: "5" becomes 500,
    // "123456" becomes 123, and no fraction becomes 0.
    const QString fraction = (m.captured(2) + QStringLiteral("000")).left(3);
    return t.addMSecs(fraction.toInt());
}

} // namespace

UpdateChecker::UpdateChecker(std::shared_ptr<kit::HttpClient> http,
                             std::shared_ptr<kit::Preferences> preferences, QUrl manifestUrl,
                             PackageInfoReader packageInfo)
    : http_(std::move(http)), preferences_(std::move(preferences)), manifestUrl_(std::move(manifestUrl)),
      packageInfo_(std::move(packageInfo))
{}

QCoro::Task<UpdateStatus> UpdateChecker::checkOrThrow()
{
    kit::HttpRequest request;
    request.method = "GET";
    request.path = manifestUrl_.toString(QUrl::FullyEncoded);
    request.url = manifestUrl_;
    request.headers.remove(QStringLiteral("Authorization"));
    const kit::HttpResponse response = co_await http_->fetch(std::move(request));
    if (!response.data.isObject())
        throw ReleaseManifestFormatError("the manifest is not a JSON object");
    const ReleaseManifest manifest = ReleaseManifest::fromJson(response.data.toObject());

    const PackageInfo info = co_await packageInfo_();
    bool ok = false;
    qint64 build = info.buildNumber.trimmed().toLongLong(&ok);
    // An unreadable build number counts as 0, so at equal versions any positive manifest build is
    // newer.
    if (!ok)
        build = 0;
    if (!manifest.isNewerThan(info.version, build))
        co_return UpdateUpToDate{};
    // The appinstaller address is preferred to the msix one. A newer release with neither is
    // reported as up to date, because there is nothing to open.
    const std::optional<QString> url = manifest.appinstallerUrl ? manifest.appinstallerUrl : manifest.msixUrl;
    if (!url)
        co_return UpdateUpToDate{};
    co_return UpdateAvailable{manifest, *url};
}

QCoro::Task<UpdateStatus> UpdateChecker::check()
{
    try {
        // The await must stay inside the try, so that errors thrown by the task are caught here.
        co_return co_await checkOrThrow();
    } catch (...) {
        qCWarning(lcUpdate).noquote()
            << "Verification de mise a jour echouee" << AppError::fromCurrent().logSummary();
    }
    co_return UpdateCheckFailed{};
}

QCoro::Task<std::optional<UpdateAvailable>> UpdateChecker::checkThrottled()
{
    const QDateTime now = kit::Clock::current()->now().toLocalTime();
    if (const auto stored = preferences_->text(QString::fromLatin1(kLastCheckKey))) {
        // A stamp that cannot be read counts as no earlier check.
        if (const auto last = readLocalStamp(*stored)) {
            // After 86,399 seconds the check is still skipped; at 86,400 it runs.
            if (last->secsTo(now) < kThrottleSeconds)
                co_return std::nullopt;
        }
    }
    // Stored before the check starts, so a failed check also uses up the interval.
    preferences_->setText(QString::fromLatin1(kLastCheckKey), localStamp(now));
    UpdateStatus status = co_await check();
    // Up to date and failed look the same to the caller: no update to offer.
    if (auto *available = std::get_if<UpdateAvailable>(&status))
        co_return std::move(*available);
    co_return std::nullopt;
}
