// The files module's state holder: the section shown, the user's own drive (found once), the
// section's data and restoring from the trash.
#pragma once

#include "core/error/app_error.h"
#include "features/files/application/files_section.h"
#include "features/files/domain/drive_models.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>
#include <variant>

class FilesRepository;

struct FilesLoading {
    bool operator==(const FilesLoading &) const = default;
};

struct FilesLoaded {
    FilesSection section = FilesSection::accueil;
    QList<DriveItem> items;   // mesFichiers, favoris, corbeille, media
    QList<SharedItem> shared; // accueil (with the user), partage, personnes
    QList<DriveItem> recent;  // accueil
    bool sharedByMe = false;  // partage: which listing `shared` holds
};

struct FilesError {
    AppError error;
};

using FilesState = std::variant<FilesLoading, FilesLoaded, FilesError>;

class FilesCubit : public kit::Cubit<FilesState> {
    Q_OBJECT
public:
    static constexpr int kHomeSharedLimit = 12;
    static constexpr int kHomeRecentLimit = 30;
    static constexpr int kPeopleLimit = 100;
    static constexpr int kMediaLimit = 200;

    explicit FilesCubit(std::shared_ptr<FilesRepository> filesRepository, QObject *parent = nullptr);

    // Never fails: a failure becomes FilesError. Only the newest load's answer is shown; an
    // older one still under way is dropped when it arrives.
    QCoro::Task<> load();
    QCoro::Task<> open(FilesSection section);
    QCoro::Task<> setSharedByMe(bool value);
    // False without a drive or when the request fails (the shown state stays); true once
    // the section has been reloaded.
    QCoro::Task<bool> restore(QString itemId);

    FilesSection section() const { return section_; }
    bool sharedByMe() const { return sharedByMe_; }
    const std::optional<Drive> &drive() const { return drive_; }

    // The drive of the user's own space: the first PERSONAL one (any case), else the first.
    static std::optional<Drive> pickDrive(const QList<Drive> &drives);

private:
    QCoro::Task<FilesLoaded> fetch(FilesSection section, bool sharedByMe);

    std::shared_ptr<FilesRepository> repository_;
    std::optional<Drive> drive_;
    FilesSection section_ = FilesSection::accueil;
    bool sharedByMe_ = false;
    quint64 generation_ = 0;
};
