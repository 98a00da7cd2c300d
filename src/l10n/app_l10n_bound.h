// Catalogue methods handed to formatters as plain callables bound to one catalogue value,
// so that a formatter need not know the catalogue.
#pragma once

#include "l10n/app_l10n.h"

#include <QtCore/QString>

#include <functional>

struct AppL10nBound {
    std::function<QString(const QString &date, const QString &time)> lastSyncOn;
    std::function<QString(int hours)> lastSyncHours;
    std::function<QString(int minutes)> lastSyncMinutes;
    std::function<QString(const QString &start, const QString &end)> messageGroupWeekRange;
};

// Each callable keeps its own copy of the catalogue value.
AppL10nBound boundTo(const AppL10n &l10n);
