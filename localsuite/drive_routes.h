// The user's drives: their folders, trash, recent, shared and starred items.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace localsuite {

class LocalSuiteServer;

void registerDriveRoutes(LocalSuiteServer &server);

// One file or folder put straight into the store (seeds, tests and benchmarks).
struct DriveItemRow {
    QString id;
    QString driveId;
    QString name;
    QString type = QStringLiteral("FILE");
    std::optional<QString> parentId;
    qint64 size = 0;
    std::optional<QString> mimeType;
    std::optional<QString> path;
    QDateTime updatedAt;
    QDateTime createdAt;
    bool shared = false;
    bool starred = false;
    bool trashed = false;
};
void addDriveItem(LocalSuiteServer &server, const DriveItemRow &row);
// A new folder of `count` files (created in one transaction) under the root of the user's
// first drive; returns the folder's id.
QString addGeneratedDriveFolder(LocalSuiteServer &server, const QString &email, const QString &name,
                                int count);

} // namespace localsuite
