// Says the failure of a server write that a dialog held (kit::ServerWrites), when the code that
// made the write has not said it: in the dialog while it stands, on its own notices, else on
// the window's notices. A failure is never dropped because a screen forgot it.
#pragma once

class QString;
class QWidget;

namespace HeldWriteFailures {

// Installs the sink for the whole program (once; later calls do nothing).
void install();

// Says `text` where the person sees it: over the page of the open dialog `context` is in (the
// window's notices lie under the dialog's barrier), else on the window's notices.
void sayWhereSeen(QWidget *context, const QString &text);

// The number of failures said in a dialog's error line so far (setAppDialogError counts
// them): a writer that says its own failure there is not said over.
int errorLinesSaid();
void countErrorLineSaid();

} // namespace HeldWriteFailures
