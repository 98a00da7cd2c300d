#include "kit/dialogs/show_app_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace kit {

namespace {

// The value a route is closed with, and the coroutine waiting for it.
struct RouteOutcome {
    std::optional<QVariant> value;
    std::coroutine_handle<> waiting;
    // The opener goes on with its own origin, not that of the input that closed the dialog (a
    // question's answer, given in the question, leads to a write of the dialog that asked).
    WriteOrigin origin;

    void resume()
    {
        if (auto handle = std::exchange(waiting, {}))
            resumeIn(origin, handle);
    }
};

struct RouteOutcomeAwaiter {
    std::shared_ptr<RouteOutcome> outcome;

    bool await_ready() const noexcept { return outcome->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept
    {
        outcome->waiting = handle;
        outcome->origin = WriteOrigin::current();
    }
    QVariant await_resume() const { return outcome->value.value_or(QVariant()); }
};

QCoro::Task<QVariant> showRoute(QWidget *context, AppDialogBuilder builder,
                                AppDialogRoute::Placement placement)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *route = new AppDialogRoute(window, placement);
    auto outcome = std::make_shared<RouteOutcome>();
    QObject::connect(route, &AppDialogRoute::decided, [outcome, route](const QVariant &value) {
        outcome->value = value;
        if (route->isClosing()) {
            // Closed by the user: the waiting code takes the value before close() returns, so
            // before the focus goes back to the window and before any other input is read (a
            // Save pressed right after a picker closed must find the picked value in place).
            outcome->resume();
            return;
        }
        // Taken down with its window: the waiting code runs once the teardown is over, when
        // its guards tell what is gone.
        QTimer::singleShot(0, qApp, [outcome] { outcome->resume(); });
    });
    route->open(builder ? builder(*route) : nullptr);
    RouteOutcomeAwaiter decided{outcome};
    const QVariant result = co_await decided;
    co_return result;
}

} // namespace

QCoro::Task<QVariant> showAppDialog(QWidget *context, AppDialogBuilder builder)
{
    return showRoute(context, std::move(builder), AppDialogRoute::Placement::centred);
}

QCoro::Task<QVariant> showAppDialogAtTop(QWidget *context, AppDialogBuilder builder)
{
    return showRoute(context, std::move(builder), AppDialogRoute::Placement::topCentre);
}

QCoro::Task<QVariant> showBottomSheet(QWidget *context, AppDialogBuilder builder)
{
    return showRoute(context, std::move(builder), AppDialogRoute::Placement::bottomSheet);
}

} // namespace kit
