/*
 * Reads the server's progress report on a mailbox import and derives two yes/no answers from its
 * status text. A paused import also counts as active, so a caller that treats the pause
 * differently has to ask isPausedForBudget first.
 */
#include "features/account/domain/history_import.h"

#include "kit/json/json_reader.h"

HistoryImport HistoryImport::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "HistoryImport");
    HistoryImport h;
    // RUNNING is the fallback, and isActive counts it as active.
    h.status = r.text(QStringLiteral("status"), QStringLiteral("RUNNING"));
    h.importedCount = r.integer(QStringLiteral("importedCount"));
    h.importedBytes = r.integer(QStringLiteral("importedBytes"));
    h.usedBytesToday = r.integer(QStringLiteral("usedBytesToday"));
    h.dailyBudgetBytes = r.integer(QStringLiteral("dailyBudgetBytes"));
    h.foldersRemaining = r.integer(QStringLiteral("foldersRemaining"));
    h.lastError = kit::outsideText(r.optionalText(QStringLiteral("lastError")));
    return h;
}

bool HistoryImport::isPausedForBudget() const
{
    return status == QLatin1String("PAUSED_BUDGET");
}

bool HistoryImport::isActive() const
{
    return status == QLatin1String("RUNNING") || isPausedForBudget();
}
