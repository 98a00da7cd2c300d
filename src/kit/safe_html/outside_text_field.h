// An editable field filled with outside text as the server stores it (a card's, an event's, a
// rule's or a reply's text): it shows the value's shown form, and gives the stored value back,
// exactly as it came, as long as the person has not changed what the field shows. Opening an
// editor and saving it untouched then sends back what the server gave; what the person types
// is taken as typed.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace kit {

// A line edit shows the value on one line; a text edit keeps its line breaks. Neither caps it
// below the field's own limit, so a long value edited keeps its end.
void showStoredText(QLineEdit *field, const OutsideText &stored);
void showStoredText(QPlainTextEdit *field, const OutsideText &stored);

// For a field that shows the value's shown form by a way of its own (a capped text edit): from
// now on, while it shows what it shows now, it stands for `stored`.
void markStoredText(QLineEdit *field, const OutsideText &stored);
void markStoredText(QPlainTextEdit *field, const OutsideText &stored);

// The stored value while the field shows what showStoredText put there; nothing once the
// person changed it, or when the field was not filled that way.
std::optional<QString> unchangedStoredText(const QLineEdit *field);
std::optional<QString> unchangedStoredText(const QPlainTextEdit *field);

// What a save sends for the field: the stored value when unchanged, else what it now holds.
QString textToSave(const QLineEdit *field);
QString textToSave(const QPlainTextEdit *field);

// Puts the value on the clipboard as plain text, as it came: what is pasted from it (into an
// address field, a search) must name what the server named.
void copyStoredText(const OutsideText &stored);

// What an editor of several lines shows for a stored value: its lines, whatever its length.
QString storedTextLines(const OutsideText &stored);
// For an editor of its own kind (a message body) filled with `shown`, the stored value's
// storedTextLines(), and added to in front since (a signature): what it now holds, `now`, with
// that end given back as stored while it still reads `shown`.
QString textToSave(const QString &now, const QString &shown, const OutsideText &stored);

} // namespace kit
