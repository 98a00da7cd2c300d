/*
 * Keeps the stacked pages in step with the controller's sessions. Each change the controller
 * reports runs sync, which reuses the window of a known session, builds one for a new session,
 * drops the windows of ended sessions and then shows the active one. The windows reach back to the
 * controller through callbacks that hold it weakly, so an open window does not keep it alive
 * through them.
 */
#include "features/messages/presentation/compose/compose_panel_stack.h"

#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"

#include <QTimer>

ComposePanelStack::ComposePanelStack(std::shared_ptr<ComposeSessionController> controller, QWidget *parent)
    : QStackedWidget(parent), controller_(std::move(controller)),
      accounts_(kit::diIfBuildable<AccountRepository>())
{
    setObjectName(QStringLiteral("composePanels"));
    addWidget(new QWidget(this)); // shown while no session is active
    if (controller_)
        connect(controller_.get(), &kit::ChangeNotifier::notified, this, &ComposePanelStack::sync);
    sync();
}

bool ComposePanelStack::isComposing() const
{
    return controller_ && controller_->active() != nullptr;
}

void ComposePanelStack::sync()
{
    if (!controller_)
        return;
    // Windows move from windows_ to kept as their sessions are met, so whatever stays in windows_
    // after the loop has no session any more. With windows 1 and 2 and sessions 2 and 3, window 2
    // is moved, 3 is built and 1 is left for removal.
    QHash<int, QPointer<ComposeWindow>> kept;
    for (const auto &session : controller_->sessions()) {
        QPointer<ComposeWindow> window = windows_.take(session->id());
        if (!window) {
            std::optional<int> undoSeconds;
            if (const auto settings = kit::diIfBuildable<UserSettingsCubit>())
                undoSeconds = settings->state().undoSendSeconds();
            ComposeWindowOptions options;
            options.accountId = session->accountId();
            options.prefill = session->prefill();
            options.isExistingDraft = session->draftId().has_value();
            options.session = session;
            options.accounts = accounts_;
            takeFolderListCapabilities(options, this);
            const std::weak_ptr<ComposeSessionController> weak = controller_;
            const int id = session->id();
            // Closing the session deletes this window: leave its own call stack first.
            options.onDone = [weak, id](bool) {
                QTimer::singleShot(0, [weak, id] {
                    if (const auto c = weak.lock())
                        c->close(id);
                });
            };
            options.onMinimize = [weak] {
                if (const auto c = weak.lock())
                    c->minimize();
            };
            window = new ComposeWindow(std::move(options),
                                       makeComposeCubit(*session, composeUndoDelay(undoSeconds)), this);
            // closeComposesBeforeSignOut finds a window's session by comparing this name with the
            // panel key, so the two must stay equal.
            window->setObjectName(session->panelKey());
            addWidget(window);
        }
        kept.insert(session->id(), window);
    }
    // What is left belongs to sessions that ended.
    for (const QPointer<ComposeWindow> &gone : std::as_const(windows_))
        if (gone) {
            // removeWidget only takes the page out of the stack. The deletion waits for the event
            // loop, as the window's own code may still be on the call stack.
            removeWidget(gone);
            gone->deleteLater();
        }
    windows_ = std::move(kept);
    const auto active = controller_->active();
    setCurrentWidget(active && windows_.value(active->id())
                         ? static_cast<QWidget *>(windows_.value(active->id()))
                         : widget(0));
    // Emitted at the end of each sync that has a controller, also when the shown panel stayed the
    // same.
    Q_EMIT composingChanged(isComposing());
}
