/*
 * Fetches the data of one files section and publishes it as loading, loaded or error. open and
 * setSharedByMe record the choice and call load, which passes a copy of it to fetch and publishes
 * the outcome; restore reloads after its request succeeds. A coroutine here may outlive the object
 * or be overtaken by a newer load, so values are copied before a wait and the object is checked
 * after it.
 */
#include "features/files/application/files_cubit.h"

#include "features/files/data/files_repository.h"

#include <QPointer>

#include <exception>

FilesCubit::FilesCubit(std::shared_ptr<FilesRepository> filesRepository, QObject *parent)
    : kit::Cubit<FilesState>(FilesLoading{}, parent), repository_(std::move(filesRepository))
{}

std::optional<Drive> FilesCubit::pickDrive(const QList<Drive> &drives)
{
    if (drives.isEmpty())
        return std::nullopt;
    for (const Drive &d : drives)
        if (d.type.value_or(QString()).toUpper() == QLatin1String("PERSONAL"))
            return d;
    return drives.first();
}

QCoro::Task<> FilesCubit::load()
{
    QPointer<FilesCubit> self(this);
    // Marks this call as the newest. If load 1 answers after load 2 began, generation_ is 2 and
    // answer 1 is dropped, errors included.
    const quint64 generation = ++generation_;
    const FilesSection section = section_;
    const bool sharedByMe = sharedByMe_;
    emitState(FilesLoading{});
    FilesState next;
    try {
        next = co_await fetch(section, sharedByMe);
    } catch (...) {
        next = FilesError{AppError::fromCurrent()};
    }
    // A newer load owns the screen now: this answer is stale.
    if (!self || generation != generation_)
        co_return;
    emitState(std::move(next));
}

QCoro::Task<FilesLoaded> FilesCubit::fetch(FilesSection section, bool sharedByMe)
{
    QPointer<FilesCubit> self(this);
    // A shared copy keeps the repository alive through the waits, even if the cubit is destroyed.
    const std::shared_ptr<FilesRepository> repository = repository_;
    std::optional<Drive> drive = drive_;
    if (!drive) {
        // Overlapping loads may both ask for the drives; the first to find one sets drive_, and
        // the other leaves it alone.
        drive = pickDrive(co_await repository->loadDrives());
        // Kept for the holder's life once found; without one the next load asks again.
        if (self && drive && !self->drive_)
            self->drive_ = drive;
    }
    FilesLoaded loaded;
    loaded.section = section;
    switch (section) {
    case FilesSection::accueil: {
        // Both listings run together; either failing fails the load.
        auto sharedTask = repository->loadSharedWithMe(kHomeSharedLimit);
        auto recentTask = repository->loadRecent(kHomeRecentLimit);
        // The first failure is held back so that the second task is still awaited before the error
        // goes up. If both fail, the shared listing's error is reported.
        std::exception_ptr failure;
        try {
            loaded.shared = co_await std::move(sharedTask);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            loaded.recent = co_await std::move(recentTask);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        break;
    }
    case FilesSection::mesFichiers:
        // Without a drive the section loads as an empty list, not as an error.
        if (drive)
            loaded.items = co_await repository->loadChildren(drive->id, drive->rootItemId);
        break;
    case FilesSection::partage:
        loaded.sharedByMe = sharedByMe;
        if (sharedByMe)
            loaded.shared = co_await repository->loadSharedByMe();
        else
            loaded.shared = co_await repository->loadSharedWithMe();
        break;
    case FilesSection::favoris:
        loaded.items = co_await repository->loadStarred();
        break;
    // These two request nothing and publish a loaded state with empty lists.
    case FilesSection::bibliotheques:
    case FilesSection::reunions:
        break;
    case FilesSection::corbeille:
        if (drive)
            loaded.items = co_await repository->loadTrash(drive->id);
        break;
    case FilesSection::personnes:
        loaded.shared = co_await repository->loadSharedWithMe(kPeopleLimit);
        break;
    case FilesSection::media: {
        const QList<DriveItem> recent = co_await repository->loadRecent(kMediaLimit);
        // The limit applies before the filter: 200 recent items with 15 media among them show 15.
        for (const DriveItem &item : recent)
            if (item.isMedia())
                loaded.items.append(item);
        break;
    }
    }
    co_return loaded;
}

QCoro::Task<> FilesCubit::open(FilesSection section)
{
    section_ = section;
    co_await load();
}

QCoro::Task<> FilesCubit::setSharedByMe(bool value)
{
    // An unchanged value does not reload; a changed one does, whichever section is shown.
    if (value == sharedByMe_)
        co_return;
    sharedByMe_ = value;
    co_await load();
}

// itemId is taken by value because the coroutine may run on after the caller's string is gone.
QCoro::Task<bool> FilesCubit::restore(QString itemId)
{
    if (!drive_)
        co_return false;
    QPointer<FilesCubit> self(this);
    const std::shared_ptr<FilesRepository> repository = repository_;
    try {
        co_await repository->restoreFromTrash(drive_->id, itemId);
    } catch (...) {
        co_return false;
    }
    // The restore itself has succeeded, so the answer is true even with nothing left to reload.
    if (!self)
        co_return true;
    // load turns its own failure into FilesError, so a failed reload still returns true here.
    co_await self->load();
    co_return true;
}
