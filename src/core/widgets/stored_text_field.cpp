#include "core/widgets/stored_text_field.h"

#include "kit/safe_html/untrusted_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr char kStored[] = "rzStoredText";
// What the field gave back once filled: the comparison is made with the field's own reading,
// which may differ from what was put (a line edit's length cap, a text edit's line breaks).
constexpr char kShown[] = "rzShownText";

std::optional<QString> unchanged(const QObject *field, const QString &now)
{
    const QVariant stored = field->property(kStored);
    if (!stored.isValid() || now != field->property(kShown).toString())
        return std::nullopt;
    return stored.toString();
}

} // namespace

void showStoredText(QLineEdit *field, const QString &stored)
{
    field->setText(kit::withoutBidiControls(stored));
    field->setProperty(kStored, stored);
    field->setProperty(kShown, field->text());
}

void showStoredText(QPlainTextEdit *field, const QString &stored)
{
    field->setPlainText(kit::withoutBidiControls(stored));
    field->setProperty(kStored, stored);
    field->setProperty(kShown, field->toPlainText());
}

std::optional<QString> unchangedStoredText(const QLineEdit *field)
{
    return unchanged(field, field->text());
}

std::optional<QString> unchangedStoredText(const QPlainTextEdit *field)
{
    return unchanged(field, field->toPlainText());
}
