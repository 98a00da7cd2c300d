/*
 * Runs a save as the dialog route's submit check, then turns the way the dialog ended into the
 * opener's answer. A value the page closes with goes to saveAndSay, whose false keeps the route
 * open and whose success is noted in a SaveRuns shared with the opener. When the route closes with
 * a value, that value is the answer. When it closes without one, the opener waits until no save is
 * running and answers with whatever was stored.
 */
#include "kit/dialogs/edit_until_saved.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace kit {

namespace {

// The save under way, if any, and the one that succeeded: the editor may be given up while a
// save runs, and its opener must then learn how that save ended, not that nothing was kept.
struct SaveRuns {
    int running = 0;
    std::optional<QVariant> stored;
    std::coroutine_handle<> waiting;
    WriteOrigin origin;

    void ended()
    {
        // The handle is emptied before the resume, so one wait is never resumed twice.
        if (running == 0)
            if (auto handle = std::exchange(waiting, {}))
                resumeIn(origin, handle);
    }
};

struct SaveRunsEnd {
    std::shared_ptr<SaveRuns> runs;

    bool await_ready() const noexcept { return runs->running == 0; }
    void await_suspend(std::coroutine_handle<> handle) noexcept
    {
        runs->waiting = handle;
        runs->origin = WriteOrigin::current();
    }
    void await_resume() const noexcept {}
};

QCoro::Task<bool> saveAndSay(EditorSave save, SaveFailureSink said, QVariant value,
                             std::shared_ptr<SaveRuns> runs)
{
    ++runs->running;
    std::optional<QString> failure;
    try {
        failure = co_await save(value);
    } catch (...) {
        // A save that throws must also lower the count and wake the opener, or an opener already
        // waiting would never complete.
        --runs->running;
        runs->ended();
        throw;
    }
    // The count and the stored value are settled before ended(), since the opener reads stored
    // once it resumes.
    --runs->running;
    if (!failure)
        runs->stored = value;
    else if (said)
        said(*failure);
    runs->ended();
    co_return !failure;
}

QCoro::Task<QVariant> showPlaced(QWidget *context, AppDialogBuilder builder,
                                 AppDialogRoute::Placement placement)
{
    switch (placement) {
    case AppDialogRoute::Placement::bottomSheet:
        return showBottomSheet(context, std::move(builder));
    case AppDialogRoute::Placement::topCentre:
        return showAppDialogAtTop(context, std::move(builder));
    case AppDialogRoute::Placement::centred:
        break;
    }
    return showAppDialog(context, std::move(builder));
}

} // namespace

QCoro::Task<QVariant> showEditorUntilSaved(QWidget *context, AppDialogBuilder builder, EditorSave save,
                                           SaveFailureSink said, AppDialogRoute::Placement placement)
{
    auto runs = std::make_shared<SaveRuns>();
    AppDialogBuilder editor = [builder = std::move(builder), save = std::move(save), said = std::move(said),
                               runs](AppDialogRoute &route) {
        QWidget *page = builder ? builder(route) : nullptr;
        // Without a save no check is set, and the route closes with the page's value directly.
        if (save)
            route.setSubmitCheck([save, said, runs](QVariant value) {
                return saveAndSay(save, said, std::move(value), runs);
            });
        return page;
    };
    const QVariant closedWith = co_await showPlaced(context, std::move(editor), placement);
    if (closedWith.isValid())
        co_return closedWith;
    // Given up while a save ran: what that save did is the answer.
    SaveRunsEnd saveEnded{runs};
    co_await saveEnded;
    co_return runs->stored.value_or(QVariant());
}

} // namespace kit
