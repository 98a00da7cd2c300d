/*
 * Closes the open compose windows one after another and stops at the first that stays open. Each
 * is brought forward if hidden, then its closeWindow is awaited, and isFinished tells whether it
 * really closed.
 */
#include "features/messages/presentation/compose/compose_sign_out.h"

#include "features/messages/application/compose_session_controller.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/service_registry.h"

#include <QPointer>
#include <QWidget>

namespace {

// A compose tab waiting behind another (or minimised) is brought forward before its question.
void bringForward(const ComposeWindow *compose)
{
    // Without a controller, or for a window already visible, there is nothing to activate.
    const auto controller = kit::diOrNull<ComposeSessionController>();
    if (!controller || compose->isVisible())
        return;
    for (const auto &session : controller->sessions())
        if (session->panelKey() == compose->objectName()) {
            controller->activate(session->id());
            return;
        }
}

} // namespace

QCoro::Task<bool> closeComposesBeforeSignOut(QWidget *window)
{
    QPointer<QWidget> root(window ? window->window() : nullptr);
    if (!root)
        co_return true;
    // Collected as guarded pointers before the first wait, because windows can be deleted or
    // finished while an earlier one is asking its question.
    QList<QPointer<ComposeWindow>> open;
    for (ComposeWindow *compose : root->findChildren<ComposeWindow *>())
        if (!compose->isFinished())
            open << compose;
    for (const QPointer<ComposeWindow> &compose : std::as_const(open)) {
        if (!compose || compose->isFinished())
            continue;
        bringForward(compose);
        co_await compose->closeWindow();
        if (compose && !compose->isFinished())
            co_return false;
    }
    co_return true;
}
