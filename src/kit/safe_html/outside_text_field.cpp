/*
 * Keeps two strings on the field as dynamic properties: the raw stored value and the field's own
 * reading right after filling. Saving compares the present text with that reading and picks the
 * raw value or the typed text. Filling must therefore come before marking.
 */
#include "kit/safe_html/outside_text_field.h"

#include "kit/launcher/clipboard.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <climits>

namespace kit {

namespace {

constexpr char kStored[] = "rzStoredText";
// What the field gave back once filled: the comparison is made with the field's own reading,
// which may differ from what was put (a line edit's length cap, a text edit's line breaks).
constexpr char kShown[] = "rzShownText";

// Compares text, not edit history: typing a letter and deleting it counts as unchanged again. A
// field never marked has no stored property and yields nothing.
std::optional<QString> unchanged(const QObject *field, const QString &now)
{
    const QVariant stored = field->property(kStored);
    if (!stored.isValid() || now != field->property(kShown).toString())
        return std::nullopt;
    return stored.toString();
}

} // namespace

void markStoredText(QLineEdit *field, const OutsideText &stored)
{
    field->setProperty(kStored, stored.rawForWire());
    field->setProperty(kShown, field->text());
}

void markStoredText(QPlainTextEdit *field, const OutsideText &stored)
{
    field->setProperty(kStored, stored.rawForWire());
    field->setProperty(kShown, field->toPlainText());
}

void showStoredText(QLineEdit *field, const OutsideText &stored)
{
    field->setText(stored.oneLine(field->maxLength()));
    markStoredText(field, stored);
}

QString storedTextLines(const OutsideText &stored)
{
    const qsizetype size = stored.rawForWire().size();
    // The minimum is taken in qsizetype, before the cast, so a huge size cannot wrap to a negative
    // cap.
    return stored.lines(int(std::min<qsizetype>(size, INT_MAX - 64)));
}

void showStoredText(QPlainTextEdit *field, const OutsideText &stored)
{
    field->setPlainText(storedTextLines(stored));
    markStoredText(field, stored);
}

std::optional<QString> unchangedStoredText(const QLineEdit *field)
{
    return unchanged(field, field->text());
}

std::optional<QString> unchangedStoredText(const QPlainTextEdit *field)
{
    return unchanged(field, field->toPlainText());
}

QString textToSave(const QLineEdit *field)
{
    return unchangedStoredText(field).value_or(field->text());
}

QString textToSave(const QPlainTextEdit *field)
{
    return unchangedStoredText(field).value_or(field->toPlainText());
}

void copyStoredText(const OutsideText &stored)
{
    Clipboard::current()->setText(stored.rawForWire());
}

QString textToSave(const QString &now, const QString &shown, const OutsideText &stored)
{
    // Every string ends with an empty one, so without the first test an empty `shown` would append
    // the raw value to whatever was typed.
    if (shown.isEmpty() || !now.endsWith(shown))
        return now;
    // With stored "a\r\nb" shown as "a\nb", a `now` of "Hi a\nb" loses its last 3 characters and
    // becomes "Hi a\r\nb".
    return now.chopped(shown.size()) + stored.rawForWire();
}

} // namespace kit
