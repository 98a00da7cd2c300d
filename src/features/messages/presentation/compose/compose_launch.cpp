/*
 * Starts a new message, a response or a message from a template for a view. Each path ends in the
 * launchCompose overload that takes a request, which passes it to openComposeSurface along with
 * callbacks for showing the dialog and a notice. Responses and templates first wait for a load or
 * a choice, and the view can be destroyed meanwhile. Hence it is held in a QPointer and checked
 * after the wait, and whatever a later notice needs is fetched before it.
 */
#include "features/messages/presentation/compose/compose_launch.h"

#include "core/error/app_error.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/data/mail_template_repository.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/messages/presentation/compose/mail_template_picker.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcComposeLaunch, "RezadAzedComposeLaunch")

ComposeDialogHost dialogHost(QWidget *view)
{
    QPointer<QWidget> context(view);
    ComposeDialogHost host;
    host.showDialog = [context](ComposeRequest request) -> QCoro::Task<bool> {
        // The dialog is opened later than this callback is made, so the view may be gone; that is
        // reported as not sent.
        if (!context)
            co_return false;
        co_return co_await showComposeDialog(context, std::move(request));
    };
    // The window's notice area, taken now: the view may be gone when the dialog closes.
    QPointer<NoticeHost> notices(view ? NoticeHost::ofWindow(view) : nullptr);
    host.showNotice = [notices](const QString &text) {
        if (!notices)
            return;
        Notice n;
        n.text = text;
        notices->showNotice(n);
    };
    const L10n *l10n = view ? provided<L10n>(view) : nullptr;
    // The text is resolved now, while the view can still lead to its L10n; without one, a
    // default-built L10n supplies it.
    host.sentText = (l10n ? l10n->current() : L10n().current()).composeSent();
    return host;
}

} // namespace

void launchCompose(QWidget *view, QString accountId, std::optional<ComposePrefill> prefill,
                   std::optional<QString> draftId)
{
    ComposeRequest request;
    request.accountId = std::move(accountId);
    // Either service may be missing. Without the repository the overload below starts nothing,
    // while the refresh bus is not checked there.
    request.repository = kit::diIfBuildable<MessageRepository>();
    request.refreshBus = kit::diIfBuildable<MailRefreshBus>();
    request.prefill = std::move(prefill);
    request.draftId = std::move(draftId);
    launchCompose(view, std::move(request));
}

void launchCompose(QWidget *view, ComposeRequest request)
{
    if (!request.repository)
        return;
    // The task runs detached, so this returns without waiting for the compose surface, and the
    // caller learns nothing of the outcome.
    kit::startDetached(openComposeSurface(std::move(request), dialogHost(view)), lcComposeLaunch());
}

// The ids and the own address are taken by value because the coroutine outlives the call that
// starts it; references to the caller's strings could dangle after the first wait.
QCoro::Task<> launchResponse(QWidget *view, QString accountId, QString messageId, ComposeResponse response,
                             std::optional<kit::OutsideText> ownAddress)
{
    QPointer<QWidget> context(view);
    const auto repository = kit::diIfBuildable<MessageRepository>();
    if (!repository)
        co_return;
    // Taken now: the view may be gone when the load fails, the window's notice area stays.
    QPointer<NoticeHost> notices(view ? NoticeHost::ofWindow(view) : nullptr);
    const L10n *l10n = view ? provided<L10n>(view) : nullptr;
    const QString failedText = (l10n ? l10n->current() : L10n().current()).ribbonQuoteLoadFailed();
    // Stays empty when the load throws, so the handler only logs and the one test after it deals
    // with the failure.
    std::optional<MessageDetail> message;
    try {
        message = co_await repository->getMessage(accountId, messageId);
    } catch (...) {
        qCWarning(lcComposeLaunch) << "Message non charge pour une reponse :"
                                   << AppError::fromCurrent().logSummary();
    }
    if (!message) {
        // A reply that silently never opens looks like a click that missed.
        if (notices) {
            Notice notice;
            notice.text = failedText;
            notices->showNotice(notice);
        }
        co_return;
    }
    // The message did load, but the view was closed in the meantime: there is nothing to open the
    // response over, and no notice is shown.
    if (!context)
        co_return;
    ComposePrefill prefill;
    switch (response) {
    case ComposeResponse::reply:
        prefill = ComposePrefill::reply(*message);
        break;
    case ComposeResponse::replyAll:
        prefill = ComposePrefill::replyAll(*message, ownAddress);
        break;
    case ComposeResponse::forward:
        prefill = ComposePrefill::forward(*message);
        break;
    }
    // No draft id is passed, so the response starts as a new message and not as an existing draft.
    launchCompose(context, accountId, prefill);
}

QCoro::Task<> launchFromTemplate(QWidget *view, QString accountId)
{
    QPointer<QWidget> context(view);
    const auto repository = kit::diIfBuildable<MailTemplateRepository>();
    if (!repository)
        co_return;
    const std::optional<MailTemplate> chosen = co_await showMailTemplatePicker(view, repository);
    // Covers both a picker closed without a choice and a view destroyed while it was open.
    if (!chosen || !context)
        co_return;
    launchCompose(context, accountId, prefillFromTemplate(*chosen));
}
