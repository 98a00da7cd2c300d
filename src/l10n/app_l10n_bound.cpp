/*
 * Wraps catalogue methods in lambdas that each capture the catalogue by value, so the result stays
 * usable after the argument is gone.
 */
#include "l10n/app_l10n_bound.h"

AppL10nBound boundTo(const AppL10n &l10n)
{
    return AppL10nBound{
        [l10n](const QString &date, const QString &time) { return l10n.lastSyncOn(date, time); },
        [l10n](int hours) { return l10n.lastSyncHours(hours); },
        [l10n](int minutes) { return l10n.lastSyncMinutes(minutes); },
        [l10n](const QString &start, const QString &end) { return l10n.messageGroupWeekRange(start, end); },
    };
}
