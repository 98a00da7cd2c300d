// Texts that come from outside (the server, a message, a file): subjects, names, addresses,
// titles, errors. They are cleaned where they enter a view, by the one call below or by the
// kit and core widgets that take them (ElidedLabel, WrapAnywhereLabel, the plain labels, a
// model's display role, a row delegate through elidedRowText), never afterwards in a widget:
// what the person types is theirs, bidi marks and isolates included.
#pragma once

#include <QString>
#include <Qt>

#include "kit/safe_html/outside_text.h"

class QAction;
class QFontMetrics;
class QIcon;
class QMenu;

namespace kit {

// `text` without the bidirectional embedding, override and isolate characters, with which a
// name can show its characters in another order than they are ("invoice\u202Efdp.exe").
// The one call every view makes on outside text before it sets it on a widget (a label, a
// button, a field it fills, a combo box's or a tab's text, a window or group title).
QString withoutBidiControls(const QString &text);
bool isBidiControl(QChar c);
// The same, no longer than `maxChars` characters: a widget that shows at most that much of a
// value filters only a little more than it keeps, so a huge value costs no more than a long one.
QString withoutBidiControlsCapped(const QString &text, int maxChars);

// Outside text as a delegate paints it in a row (OutsideText::rowText): one line, without
// bidirectional controls, elided to `width`.
QString elidedRowText(const QFontMetrics &metrics, const QString &text, int width,
                      Qt::TextElideMode mode = Qt::ElideRight);

// A menu entry naming something from outside (a folder, an account, an address): its
// OutsideText::menuEntry form (one line, without bidirectional controls, its "&" shown as
// itself rather than as a shortcut mark, cut in its middle to at most kMenuEntryMaxWidth
// pixels, so that no name makes the menu wider than the screen). A cut entry carries the whole
// name as its tooltip.
inline constexpr int kMenuEntryMaxWidth = OutsideText::kMenuEntryMaxWidth;
QAction *addOutsideEntry(QMenu *menu, const OutsideText &text);
QAction *addOutsideEntry(QMenu *menu, const QIcon &icon, const OutsideText &text);
QAction *addOutsideEntry(QMenu *menu, const QString &text);
QAction *addOutsideEntry(QMenu *menu, const QIcon &icon, const QString &text);
// The entry's text for `text`, as addOutsideEntry sets it (for an action made elsewhere), or
// for a button's text naming something from outside or typed by the person: a button, like a
// menu entry, would take its "&" as a shortcut mark.
QString outsideEntryText(const QFontMetrics &metrics, const QString &text, int maxWidth = kMenuEntryMaxWidth,
                         Qt::TextElideMode mode = Qt::ElideMiddle);

} // namespace kit
