#include "kit/line_edit_start.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace kit {

namespace {

const char *const kWatched = "rzLineEditStartWatched";
// Set while the cursor sits at the start by this rule rather than by the user.
const char *const kAtStartByRule = "rzLineEditStartByRule";

bool typedIn(const QLineEdit *field)
{
    // The field the window gives the keys to, even while another window is in front.
    return field->hasFocus() || (field->window() && field->window()->focusWidget() == field);
}

} // namespace

LineEditStart::LineEditStart(QObject *parent) : QObject(parent) {}

void LineEditStart::install()
{
    static QPointer<LineEditStart> installed;
    if (installed || !qApp)
        return;
    installed = new LineEditStart(qApp);
    qApp->installEventFilter(installed);
}

void LineEditStart::showStart(QLineEdit *field)
{
    if (!field || typedIn(field) || field->text().isEmpty())
        return;
    if (field->cursorPosition() != 0 || field->hasSelectedText())
        field->setCursorPosition(0);
    field->setProperty(kAtStartByRule, true);
}

void LineEditStart::watch(QLineEdit *field)
{
    if (field->property(kWatched).toBool())
        return;
    field->setProperty(kWatched, true);
    // A text set from code while nobody types in the field; typing happens with the focus.
    connect(field, &QLineEdit::textChanged, this, [field] { showStart(field); });
    showStart(field);
}

bool LineEditStart::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        if (auto *field = qobject_cast<QLineEdit *>(watched)) {
            watch(field);
            showStart(field);
        }
        break;
    case QEvent::FocusIn:
        if (auto *field = qobject_cast<QLineEdit *>(watched);
            field && field->property(kAtStartByRule).toBool()) {
            field->setProperty(kAtStartByRule, false);
            // A click places the cursor itself; the keys go on at the end, as they did before.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
                field->end(false);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kit
