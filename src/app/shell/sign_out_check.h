// What every sign-out asks first, wherever the person starts it (the account menu, the
// settings): the pages over the window and the messages being written are closed as their own
// back or close buttons close them, so that one holding what was typed asks instead of being
// dropped with the session.
#pragma once

#include <QCoroTask>

class QWidget;

// True when nothing of the session is left open over `window`; false when the person kept a
// page or a message, and the sign-out should not go on.
QCoro::Task<bool> leaveSessionBeforeSignOut(QWidget *window);
