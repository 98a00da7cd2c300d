/*
 * Picks the wording for the age of the last synchronisation: never, just now, minutes, hours, or a
 * date and time from 24 hours on. The choice itself knows nothing of the catalogue, whose texts
 * come in through LastSyncLabels.
 */
#include "features/account/domain/last_sync_label.h"

#include "l10n/app_l10n_bound.h"

QString lastSyncLabel(const std::optional<QDateTime> &lastSyncAt, const LastSyncLabels &labels,
                      const QDateTime &now)
{
    if (!lastSyncAt)
        return labels.never;
    const qint64 seconds = lastSyncAt->msecsTo(now) / 1000; // truncated toward zero
    if (seconds < 60)
        return labels.justNow;
    // Integer division drops the rest: 3599 seconds give 59 minutes, 3600 move on to 1 hour, and
    // 86399 give 23 hours.
    if (seconds / 60 < 60)
        return labels.minutes(int(seconds / 60));
    if (seconds / 3600 < 24)
        return labels.hours(int(seconds / 3600));
    const QDateTime local = lastSyncAt->toLocalTime();
    return labels.at(local.toString(QStringLiteral("dd/MM")), local.toString(QStringLiteral("HH:mm")));
}

QString lastSyncLabelL10n(const std::optional<QDateTime> &lastSyncAt, const AppL10n &l10n,
                          const QDateTime &now)
{
    const AppL10nBound bound = boundTo(l10n);
    return lastSyncLabel(lastSyncAt,
                         LastSyncLabels{l10n.lastSyncNever(), l10n.lastSyncJustNow(), bound.lastSyncMinutes,
                                        bound.lastSyncHours, bound.lastSyncOn},
                         now);
}
