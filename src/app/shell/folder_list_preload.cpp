#include "app/shell/folder_list_preload.h"

#include "features/account/application/folder_list_cubit.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcFolderListPreload, "FolderListPreload")

namespace {

// Past this the window loads its own list: what was asked for may have changed since.
constexpr int kPreloadKeptMs = 5000;

struct KeptFolderList {
    std::shared_ptr<FolderListCubit> cubit;
    QElapsedTimer age;
};

KeptFolderList &keptFolderList()
{
    static KeptFolderList kept;
    return kept;
}

} // namespace

void preloadFolderList()
{
    auto cubit = kit::diOrNull<FolderListCubit>();
    if (!cubit)
        return;
    KeptFolderList &kept = keptFolderList();
    if (kept.cubit)
        kept.cubit->close();
    kept.cubit = cubit;
    kept.age.start();
    kit::startDetached(cubit->load(), lcFolderListPreload());
    // Not held past its use, nor past the application.
    std::weak_ptr<FolderListCubit> weak = cubit;
    const auto drop = [weak] {
        KeptFolderList &now = keptFolderList();
        if (now.cubit && now.cubit == weak.lock()) {
            now.cubit->close();
            now.cubit.reset();
        }
    };
    QTimer::singleShot(kPreloadKeptMs, qApp, drop);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, cubit.get(), drop);
}

std::shared_ptr<FolderListCubit> takePreloadedFolderList()
{
    KeptFolderList &kept = keptFolderList();
    std::shared_ptr<FolderListCubit> cubit = std::move(kept.cubit);
    kept.cubit.reset();
    if (!cubit)
        return nullptr;
    if (kept.age.elapsed() >= kPreloadKeptMs || std::holds_alternative<FolderListError>(cubit->state())) {
        cubit->close();
        return nullptr;
    }
    return cubit;
}
