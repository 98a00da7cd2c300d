// Tells whether a newer release of the desktop application is published, at most once a
// day when asked by the mail shell, at any time when asked from the settings.
#pragma once

#include "core/api/package_info.h"
#include "core/desktop/app_update/update_status.h"
#include "kit/http/http_client.h"
#include "kit/preferences/preferences.h"

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>

class UpdateChecker {
public:
    static constexpr const char *kLastCheckKey = "app_update.last_check_at";

    UpdateChecker(std::shared_ptr<kit::HttpClient> http, std::shared_ptr<kit::Preferences> preferences,
                  QUrl manifestUrl, PackageInfoReader packageInfo = &PackageInfo::read);

    // Never fails: every failure is UpdateCheckFailed (and one log line).
    QCoro::Task<UpdateStatus> check();
    // Absent without checking when the last throttled check is less than 24 h old; the
    // time is stored before checking, so a failed check also waits a day.
    QCoro::Task<std::optional<UpdateAvailable>> checkThrottled();

private:
    QCoro::Task<UpdateStatus> checkOrThrow();

    std::shared_ptr<kit::HttpClient> http_;
    std::shared_ptr<kit::Preferences> preferences_;
    QUrl manifestUrl_;
    PackageInfoReader packageInfo_;
};
