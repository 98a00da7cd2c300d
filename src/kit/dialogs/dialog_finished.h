// Waiting for a dialog's result in a coroutine. A dialog can finish twice before the event loop
// runs again (a double click on its button calls accept twice, each emitting `finished`): a
// plain queued wait on `finished` is then resumed a second time after its coroutine has ended,
// on freed memory. This wait takes the first result only.
#pragma once

#include <QCoroTask>

class QDialog;

namespace kit {

// The dialog's first result, or QDialog::Rejected when it is deleted before it finishes.
QCoro::Task<int> dialogFinished(QDialog *dialog);

} // namespace kit
