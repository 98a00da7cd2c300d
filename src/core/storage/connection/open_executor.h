// The executor of the application's local database file.
#pragma once

#include "core/storage/connection/database_executor.h"

#include <memory>

// The platform's per-user application data folder (QStandardPaths::AppLocalDataLocation).
QString applicationSupportFolder();

// An executor on "rezadazed_cache.sqlite" in the folder given by `folder` (the
// application data folder when none is given). Nothing is touched until its first
// statement, which creates the folder and opens the file on the worker thread.
std::shared_ptr<DatabaseExecutor> openExecutor(DatabaseExecutor::FolderProvider folder = {});
