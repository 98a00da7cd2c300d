// The relative text of an account's last synchronisation ("synced 5 min ago").
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

struct LastSyncLabels {
    QString never;
    QString justNow;
    std::function<QString(int)> minutes;
    std::function<QString(int)> hours;
    std::function<QString(const QString &date, const QString &time)> at;
};

// `now` is the current local time; a sync in the future reads as just now.
QString lastSyncLabel(const std::optional<QDateTime> &lastSyncAt, const LastSyncLabels &labels,
                      const QDateTime &now);

class AppL10n;
// The labels filled from the catalogue.
QString lastSyncLabelL10n(const std::optional<QDateTime> &lastSyncAt, const AppL10n &l10n,
                          const QDateTime &now);
