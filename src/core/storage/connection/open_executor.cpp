/*
 * Passes the fallback folder as a function, not a path, so the lookup waits until the worker first
 * opens the file.
 */
#include "core/storage/connection/open_executor.h"

#include <QStandardPaths>

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

std::shared_ptr<DatabaseExecutor> openExecutor(DatabaseExecutor::FolderProvider folder)
{
    if (!folder)
        folder = &applicationSupportFolder;
    return std::make_shared<DatabaseExecutor>(std::move(folder), QStringLiteral("rezadazed_cache.sqlite"));
}
