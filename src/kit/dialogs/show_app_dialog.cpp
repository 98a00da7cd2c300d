#include "kit/dialogs/show_app_dialog.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace kit {

namespace {

QCoro::Task<QVariant> showRoute(QWidget *context, AppDialogBuilder builder,
                                AppDialogRoute::Placement placement)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *route = new AppDialogRoute(window, placement);
    // A promise rather than a signal awaiter: the route may be deleted with its window, and
    // whoever awaits must still hear of it (the route announces its end from its destructor).
    auto promise = std::make_shared<QPromise<QVariant>>();
    QFuture<QVariant> future = promise->future();
    promise->start();
    QObject::connect(route, &AppDialogRoute::finished, [promise](const QVariant &value) {
        promise->addResult(value);
        promise->finish();
    });
    route->open(builder ? builder(*route) : nullptr);
    const QVariant result = co_await future;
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
