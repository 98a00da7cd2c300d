// Before a sign-out: every compose window still open in the program's window is closed as its
// own close button closes it, so that one holding unsaved changes asks the same question
// (save, don't save, cancel) instead of being dropped with the session.
#pragma once

#include <QCoroTask>

class QWidget;

// True when no compose window of `window` is left open; false when the person kept one (Cancel,
// the question dismissed, or a save that failed), and the sign-out should not go on.
QCoro::Task<bool> closeComposesBeforeSignOut(QWidget *window);
