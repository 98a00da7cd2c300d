#include "app/shell/sign_out_check.h"

#include "core/widgets/window_page.h"
#include "features/messages/presentation/compose/compose_sign_out.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<bool> leaveSessionBeforeSignOut(QWidget *window)
{
    QPointer<QWidget> where(window);
    // The pages cover the window, the messages being written among it: the top first.
    if (!co_await WindowPage::leaveAllBeforeSignOut(where))
        co_return false;
    co_return co_await closeComposesBeforeSignOut(where);
}
