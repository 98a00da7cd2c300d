// Choosing a file in the program's real file dialog the way a person does: the dialog is the
// modal window, the path is typed into its name field, Return accepts it.
#pragma once

#include "support/journey_harness.h"

#include <QFileDialog>
#include <QPointer>

// Waits for the file dialog, types `path` (absolute, or relative to the dialog's folder) and
// presses Return; true once the dialog has gone.
inline bool chooseInFileDialog(const QString &path)
{
    QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(JourneyHarness::waitForModal());
    if (!dialog)
        return false;
    if (!JourneyHarness::waitFor([dialog] {
            return !dialog
                   || (dialog->isVisible() && QApplication::focusWidget()
                       && dialog->isAncestorOf(QApplication::focusWidget()));
        }))
        return false;
    JourneyHarness::type(path);
    JourneyHarness::press(Qt::Key_Return);
    return JourneyHarness::waitFor([dialog] { return !dialog || !dialog->isVisible(); });
}
