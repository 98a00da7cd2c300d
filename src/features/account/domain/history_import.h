// Progress of the server-side import of an external mailbox's past mail.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct HistoryImport {
    // RUNNING, PAUSED_BUDGET (the day's budget is used up), DONE, CANCELLED; anything else failed.
    QString status = QStringLiteral("RUNNING");
    qint64 importedCount = 0;
    qint64 importedBytes = 0;
    qint64 usedBytesToday = 0;
    qint64 dailyBudgetBytes = 0;
    qint64 foldersRemaining = 0;
    std::optional<kit::OutsideText> lastError;

    static HistoryImport fromJson(const QJsonObject &json);

    // Both compare the status exactly as sent.
    bool isPausedForBudget() const;
    bool isActive() const;

    bool operator==(const HistoryImport &) const = default;
};
