/*
 * Appends "name: value" pairs to one growing string; the field overloads turn their value into
 * text and pass it to raw, which handles the separators.
 */
#include "core/storage/row_text.h"

RowText::RowText(const char *type) : text_(QString::fromLatin1(type) + QLatin1Char('(')) {}

RowText &RowText::raw(const char *name, const QString &value)
{
    // No comma before the first pair: two fields give "a: 1, b: 2".
    if (!first_)
        text_ += QStringLiteral(", ");
    first_ = false;
    text_ += QString::fromLatin1(name) + QStringLiteral(": ") + value;
    return *this;
}

RowText &RowText::field(const char *name, const QString &value)
{
    return raw(name, value);
}

RowText &RowText::field(const char *name, qint64 value)
{
    return raw(name, QString::number(value));
}

RowText &RowText::field(const char *name, const std::optional<QString> &value)
{
    return raw(name, value ? *value : QStringLiteral("null"));
}
