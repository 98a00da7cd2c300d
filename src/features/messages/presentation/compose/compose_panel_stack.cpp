#include "features/messages/presentation/compose/compose_panel_stack.h"

#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"

#include <QApplication>
#include <QTimer>

ComposePanelStack::ComposePanelStack(std::shared_ptr<ComposeSessionController> controller, QWidget *parent)
    : QStackedWidget(parent), controller_(std::move(controller)),
      accounts_(kit::diIfBuildable<AccountRepository>())
{
    setObjectName(QStringLiteral("composePanels"));
    addWidget(new QWidget(this)); // shown while no session is active
    // A control of the panel disabled or hidden while it holds the keys (the fields while the
    // message is sent) pushes them out to whatever comes next in the window: that is no choice
    // of the person's, and the keys still go back where they came from once the panel goes.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now && isAncestorOf(now))
            pushedOut_ = false;
        else if (old && isAncestorOf(old))
            pushedOut_ = !old->isEnabled() || !old->isVisible();
    });
    if (controller_)
        connect(controller_.get(), &kit::ChangeNotifier::notified, this, &ComposePanelStack::sync);
    sync();
}

ComposePanelStack::~ComposePanelStack()
{
    // The children go after this, and the focus moves as they do: this stack must not hear of it.
    QObject::disconnect(focusWatch_);
}

bool ComposePanelStack::isComposing() const
{
    return controller_ && controller_->active() != nullptr;
}

void ComposePanelStack::sync()
{
    if (!controller_)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool keysInside = focus && isAncestorOf(focus);
    // Where the keys were when a panel came in: they go back there when no panel is left.
    if (!shownBefore_ && !keysInside)
        returnFocus_ = focus;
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
            window->setObjectName(session->panelKey());
            addWidget(window);
        }
        kept.insert(session->id(), window);
    }
    // What is left belongs to sessions that ended.
    for (const QPointer<ComposeWindow> &gone : std::as_const(windows_))
        if (gone) {
            removeWidget(gone);
            gone->deleteLater();
        }
    windows_ = std::move(kept);
    const auto active = controller_->active();
    setCurrentWidget(active && windows_.value(active->id())
                         ? static_cast<QWidget *>(windows_.value(active->id()))
                         : widget(0));
    Q_EMIT composingChanged(isComposing());
    const bool shown = isComposing();
    if (shownBefore_ && !shown && (keysInside || pushedOut_))
        giveFocusBack();
    if (!shown)
        pushedOut_ = false;
    shownBefore_ = shown;
}

void ComposePanelStack::giveFocusBack()
{
    // The panel held the keys: without this they would land on the empty page in its place,
    // or wherever the window's chain sends them as the mail view comes back in the same pass.
    QPointer<QWidget> target = returnFocus_;
    returnFocus_ = nullptr;
    QTimer::singleShot(0, this, [target] {
        if (target && target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus)
            target->setFocus(Qt::OtherFocusReason);
    });
}
