#include "app/shell/folder_list_preload.h"

#include "features/account/application/folder_list_cubit.h"
#include "kit/clock.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcFolderListPreload, "FolderListPreload")

namespace {

// Past this the window loads its own list: what was asked for may have changed since.
constexpr std::chrono::milliseconds kPreloadKept{5000};

struct KeptFolderList {
    std::shared_ptr<FolderListCubit> cubit;
    // The clock the keeping is timed by, and when it began on it.
    std::shared_ptr<kit::Clock> clock;
    qint64 since = 0;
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
    kept.clock = kit::Clock::current();
    kept.since = kept.clock->monotonicMs();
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
    QTimer::singleShot(kept.clock->scaled(kPreloadKept), qApp, drop);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, cubit.get(), drop);
}

std::shared_ptr<FolderListCubit> takePreloadedFolderList()
{
    KeptFolderList &kept = keptFolderList();
    std::shared_ptr<FolderListCubit> cubit = std::move(kept.cubit);
    kept.cubit.reset();
    if (!cubit)
        return nullptr;
    if (kept.clock->monotonicMs() - kept.since >= kPreloadKept.count()
        || std::holds_alternative<FolderListError>(cubit->state())) {
        cubit->close();
        return nullptr;
    }
    return cubit;
}
