// The small dialogs of the ribbon and the title bar, on the application's dialog overlay:
// a confirmation, an information box with one close button, and a page of rows (the
// search operators, the keyboard shortcuts).
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace ribbon {

// True when the user presses the confirming button.
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString body, QString confirmLabel);
// Opens without waiting.
void informDialog(QWidget *context, QString key, QString title, QString body);
// A dialog of two-column rows (left text, right text in a monospace face); `intro` above
// them when not empty, `empty` instead of them when there are none. Opens without waiting.
void rowsDialog(QWidget *context, QString key, QString title, QString intro,
                QList<QPair<QString, QString>> rows, QString empty, int width, bool monospaceLeft);

} // namespace ribbon
