/*
 * Opens the place where a message is written and builds the cubit behind it. openComposeSurface()
 * hands the request to the registered session controller, or awaits the caller's dialog when there
 * is none. The registry lookups turn a throwing registry into null, so their callers pick another
 * path or pass the null on instead of handling exceptions.
 */
#include "features/messages/application/compose_surface.h"

#include "core/realtime/recent_own_sends.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/mail_outbox_service.h"
#include "kit/service_registry.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcSurface, "RezadAzedCompose")

std::shared_ptr<ComposeSessionController> registeredController()
{
    try {
        return kit::diOrNull<ComposeSessionController>();
    } catch (...) {
        // A registry that cannot build it counts as none: the dialog still works.
        return nullptr;
    }
}

std::shared_ptr<MailOutboxService> registeredOutbox()
{
    try {
        return kit::diOrNull<MailOutboxService>();
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<RecentOwnSends> registeredOwnSends()
{
    try {
        return kit::diOrNull<RecentOwnSends>();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

QCoro::Task<> openComposeSurface(ComposeRequest request, ComposeDialogHost host)
{
    // With outsideShell set the registry is not even asked, so a registered controller makes no
    // difference.
    const auto controller = request.outsideShell ? nullptr : registeredController();
    // The tab path uses nothing of the host: its notice is shown only after a dialog.
    if (controller) {
        controller->open(request.accountId, request.draftId, request.prefill, request.refreshBus,
                         request.repository);
        co_return;
    }
    if (!host.showDialog) {
        qCWarning(lcSurface) << "Ni onglet ni fenetre de redaction a ouvrir";
        co_return;
    }
    const auto showNotice = host.showNotice;
    const QString sent = host.sentText;
    // The request is moved into the dialog here and must not be read afterwards.
    const bool wasSent = co_await host.showDialog(std::move(request));
    if (wasSent && showNotice)
        showNotice(sent);
}

std::chrono::milliseconds composeUndoDelay(std::optional<int> undoSendSeconds)
{
    // An absent setting gives 5, so 5000 ms; 45 is cut to 30, so 30000 ms; -3 becomes 0.
    return std::chrono::seconds(std::clamp(undoSendSeconds.value_or(5), 0, 30));
}

std::unique_ptr<ComposeCubit> makeComposeCubit(const ComposeRequest &request,
                                               std::chrono::milliseconds undoDelay)
{
    // When no outbox is registered, the cubit receives null in its place.
    auto cubit = std::make_unique<ComposeCubit>(request.repository, request.accountId, request.draftId,
                                                registeredOutbox(), request.refreshBus, undoDelay);
    cubit->setOwnSends(registeredOwnSends());
    return cubit;
}

std::unique_ptr<ComposeCubit> makeComposeCubit(const ComposeSession &session,
                                               std::chrono::milliseconds undoDelay)
{
    // Same wiring as the overload above, with the values read from an open session instead of a
    // request.
    auto cubit = std::make_unique<ComposeCubit>(session.repository(), session.accountId(), session.draftId(),
                                                registeredOutbox(), session.refreshBus(), undoDelay);
    cubit->setOwnSends(registeredOwnSends());
    return cubit;
}
