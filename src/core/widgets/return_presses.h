// Return and Enter press a focused tool button as Space does. Qt's push buttons take Return
// only as a dialog's default; a bar of icon buttons reached by the keyboard (a window's title
// bar) answers both keys a person tries.
#pragma once

class QAbstractButton;

void pressOnReturn(QAbstractButton *button);
