// The text escape shared by the vCard and iCalendar writers: backslash, ";", "," and line
// ends become escape pairs so that a value never starts a new property or component.
#pragma once

#include <QString>

namespace kit {

// "\" -> "\\", ";" -> "\;", "," -> "\,", a line end -> "\n". CR LF and a lone CR count as
// line ends too: passed through, a CR would split an exported line into a new property.
QString escapeContentText(const QString &text);

// Undoes escapeContentText in one pass: "\n" gives LF, "\,", "\;" and "\\" their character;
// any other backslash pair, and a trailing backslash, pass through unchanged.
QString unescapeContentText(const QString &text);

} // namespace kit
