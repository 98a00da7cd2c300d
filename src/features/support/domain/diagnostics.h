// The diagnostic block a report can carry: the application's version, the system, the locale
// and the time. It never holds an address or an identifier.
#pragma once

#include "core/api/package_info.h"
#include "kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// Six lines, each ended by a line feed; "(indisponible)" stands for a missing version. The
// time is written in local time.
QString construireDiagnostic(const std::optional<QString> &version,
                             const QDateTime &now = kit::Clock::current()->now());

// The block for this build's "version+build"; without a version when the package cannot be read.
QCoro::Task<QString> collecterDiagnostic(PackageInfoReader reader = &PackageInfo::read);
