// Texts that come from a message (subject, names, addresses, file names, a title attribute)
// shown outside the safe document: in a tooltip, a label, a window title or a file name.
#pragma once

#include <QString>
#include <Qt>

class QFontMetrics;

namespace kit {

// `text` without the bidirectional embedding, override and isolate characters, with which a
// name can show its characters in another order than they are ("invoice\u202Efdp.exe").
QString withoutBidiControls(const QString &text);
bool isBidiControl(QChar c);
// The same, no longer than `maxChars` characters: a widget that shows at most that much of a
// value filters only a little more than it keeps, so a huge value costs no more than a long one.
QString withoutBidiControlsCapped(const QString &text, int maxChars);

// Outside text as a delegate paints it in a row: without bidirectional controls, elided to
// `width`. (Widgets' own texts and rows left to Qt's delegate get the same from
// UntrustedTextFilter.)
QString elidedRowText(const QFontMetrics &metrics, const QString &text, int width,
                      Qt::TextElideMode mode = Qt::ElideRight);

} // namespace kit
