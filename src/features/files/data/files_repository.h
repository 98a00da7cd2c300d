// The REST client of the suite's drives: the drives, a folder's children, the trash, recent,
// shared and starred items, and restoring from the trash. Stateless apart from its client;
// several requests may run at once.
#pragma once

#include "features/files/domain/drive_models.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class MailApiClient;

class FilesRepository {
public:
    static constexpr int kDefaultLimit = 50;
    static constexpr int kSharedByMeSize = 50;
    static constexpr int kStarredLimit = 100;

    explicit FilesRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~FilesRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

    // Every listing reads the answer's "data" list (absent or null: empty) in its order; a
    // "data" of another shape fails with the malformed-answer error, an unreadable element
    // fails the whole listing. Ids are encoded as path segments.
    QCoro::Task<QList<Drive>> loadDrives();
    QCoro::Task<QList<DriveItem>> loadChildren(QString driveId, QString itemId);
    QCoro::Task<QList<DriveItem>> loadTrash(QString driveId);
    QCoro::Task<QList<DriveItem>> loadRecent(int limit = kDefaultLimit);
    QCoro::Task<QList<SharedItem>> loadSharedWithMe(int limit = kDefaultLimit);
    // Its page size travels as "size", fixed.
    QCoro::Task<QList<SharedItem>> loadSharedByMe();
    // Across drives.
    QCoro::Task<QList<DriveItem>> loadStarred();
    // Posts {}; the answer is not read.
    QCoro::Task<> restoreFromTrash(QString driveId, QString itemId);

private:
    std::shared_ptr<MailApiClient> api_;
};
