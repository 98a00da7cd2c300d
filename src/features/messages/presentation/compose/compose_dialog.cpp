// The compose window as a modal dialog, and the undo delay and outside services it runs with.
#include "features/messages/presentation/compose/compose_window.h"

#include "core/widgets/provided.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcComposeDialog, "RezadAzedComposeDialog")

} // namespace

QSize ComposeWindow::sizeHint() const
{
    if (isInline())
        return QWidget::sizeHint();
    // The same size as the maximum showComposeDialog sets, so the dialog asks for all the room it
    // may take.
    return {1320, 960};
}

// Copies the server's sending limits into the options when the folder list is reachable from the
// context and loaded with capabilities. In each other case, a null context included, the options
// keep the values they came with.
void takeFolderListCapabilities(ComposeWindowOptions &options, const QObject *context)
{
    const FolderListCubit *folders = context ? provided<FolderListCubit>(context) : nullptr;
    const FolderListLoaded *loaded = folders ? folders->loaded() : nullptr;
    if (!loaded || !loaded->capabilities)
        return;
    options.deliversExternally = loaded->capabilities->deliversExternally;
    options.maxAttachmentBytes = loaded->capabilities->maxAttachmentBytes;
}

QCoro::Task<bool> showComposeDialog(QWidget *context, ComposeRequest request)
{
    // Stays empty when the settings cannot be built, and composeUndoDelay then decides without a
    // user choice.
    std::optional<int> undoSeconds;
    if (const auto settings = kit::diIfBuildable<UserSettingsCubit>())
        undoSeconds = settings->state().undoSendSeconds();
    auto cubit = makeComposeCubit(request, composeUndoDelay(undoSeconds));
    const auto accounts = kit::diIfBuildable<AccountRepository>();
    // The builder refers to this coroutine's locals, which live on in its frame while the dialog
    // is awaited below. It may run only once, because it moves the cubit into the window; a second
    // run would hand over an empty one.
    kit::AppDialogBuilder buildDialog = [&](kit::AppDialogRoute &route) {
        ComposeWindowOptions options;
        options.accountId = request.accountId;
        options.prefill = request.prefill;
        options.isExistingDraft = request.draftId.has_value();
        options.accounts = accounts;
        takeFolderListCapabilities(options, context);
        // Guarded because the window may call closeDialog after the route is gone; the call then
        // does nothing.
        QPointer<kit::AppDialogRoute> routeRef(&route);
        options.closeDialog = [routeRef](bool wasSent) {
            if (routeRef)
                routeRef->close(wasSent);
        };
        auto *window = new ComposeWindow(std::move(options), std::move(cubit));
        window->setObjectName(QStringLiteral("composeDialog"));
        window->setAutoFillBackground(true);
        window->setBackgroundRole(QPalette::Base);
        window->setMaximumSize(1320, 960);
        // A dismissal (a click on the barrier, Escape) runs the window's close procedure
        // instead of dropping what was written.
        QPointer<ComposeWindow> asked(window);
        route.setDismissalCheck([asked] {
            if (asked)
                kit::startDetached(asked->closeWindow(), lcComposeDialog());
            // False while the window exists refuses the dismissal itself. The close procedure
            // started above then decides, and ends the dialog through closeDialog. Once the window
            // is gone, nothing is left to ask and the dismissal may proceed.
            return !asked;
        });
        return window;
    };
    // The result is the wasSent value given to closeDialog. A dialog that ends without a result
    // yields an invalid variant, which counts as not sent.
    const QVariant sent = co_await kit::showAppDialog(context, std::move(buildDialog));
    co_return sent.isValid() && sent.toBool();
}
