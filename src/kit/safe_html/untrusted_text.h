// Texts that come from a message (subject, names, addresses, file names, a title attribute)
// shown outside the safe document: in a tooltip, a label, a window title or a file name.
#pragma once

#include <QString>

namespace kit {

// A tooltip that shows `text` literally. Qt shows any tooltip that looks like markup as rich
// text, in a document of its own that reads local files by name: the text is escaped and
// wrapped so that whatever it holds is only ever characters. Empty stays empty (no tooltip).
QString plainToolTip(const QString &text);

// `text` without the bidirectional embedding, override and isolate characters, with which a
// name can show its characters in another order than they are ("invoice\u202Efdp.exe").
QString withoutBidiControls(const QString &text);
bool isBidiControl(QChar c);

} // namespace kit
