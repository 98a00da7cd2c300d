// The pieces every in-window dialog page is made of (the page kit::showAppDialog shows): the
// catalogue it reads, the page itself, its title, and the row of buttons closing it.
#pragma once

#include "l10n/app_l10n.h"

#include <QString>
#include <QVariant>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class WrapAnywhereLabel;
namespace kit {
class AppDialogRoute;
}

// The catalogue the view under `context` reads: the nearest provided one, else the one in
// `context`'s window (an overlay laid over the root view), else the program's catalogue (the
// language the person chose; the system's before there is a root view, as in a test).
AppL10n viewTexts(const QWidget *context);

// A page on the base colour holding a column with the dialogs' margins; `spacing` between
// its rows.
QWidget *appDialogPage(const QString &objectName, int width, int spacing = 12);
// The same for a page of its own class: `page` takes the base colour and the column.
QVBoxLayout *appDialogColumn(QWidget *page, int spacing = 12);
// The page's heading, in plain text.
QLabel *appDialogTitle(const QString &text, QWidget *parent);
// A row pushed to the page's trailing edge, added below what the page holds so far.
QHBoxLayout *appDialogActions(QWidget *page);
// A dialog's button in the theme's `variant` ("text", "filled"...); `key` names it when given.
QPushButton *appDialogButton(const QString &text, const QString &variant, QWidget *parent,
                             const QString &key = {});
// Cancel and OK at the foot of a picker's page: OK closes the dialog with what `value` reads,
// Cancel with nothing. Return takes OK (see acceptOnReturn), and keys typed as the dialog comes
// in reach the page (see keepKeysTypedAhead).
void addAppDialogPickerButtons(QWidget *page, kit::AppDialogRoute &route, const QString &cancelText,
                               const QString &okText, const QString &okKey, std::function<QVariant()> value);
// The line of a page that says why its last save failed (kit::showEditorUntilSaved): plain text
// in the error colour, word-wrapped, hidden while empty; set it with setAppDialogError.
QLabel *appDialogErrorLine(QWidget *page, const QString &key);
void setAppDialogError(QLabel *line, const QString &text);
// The same for a failure said with the server's own reason, of any length: on one line (its
// line breaks as spaces) that wraps anywhere inside the page rather than widening it.
WrapAnywhereLabel *appDialogOutsideErrorLine(QWidget *page, const QString &key);
void setAppDialogError(WrapAnywhereLabel *line, const QString &text);
// While the route stores what the page closed with, `save` waits: a second press would send
// nothing, and the person sees that the first one is under way.
void disableWhileSaving(kit::AppDialogRoute &route, QPushButton *save);
// A prompt for a password: `confirm` and Return in `field` close the route with what was typed
// (spaces count), for the route to store, the error line cleared; nothing typed gives the dialog
// up. The field takes the focus once the page shows.
void closeWithTypedSecret(kit::AppDialogRoute &route, QPushButton *confirm, QLineEdit *field, QLabel *error);
// Return or Enter in `page` presses `ok`, as in a desktop dialog, unless the control with the
// focus takes the key itself (a focused button presses itself).
void acceptOnReturn(QWidget *page, QPushButton *ok);
// Keys typed while the dialog comes in (its page is only a moving picture then, and the route
// holds the keyboard) go to the page's focused control once it stands, instead of being lost.
// Escape still dismisses the dialog at once.
void keepKeysTypedAhead(kit::AppDialogRoute &route, QWidget *page);
