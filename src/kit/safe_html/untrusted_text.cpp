#include "kit/safe_html/untrusted_text.h"

#include <QFontMetrics>

namespace kit {

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withoutBidiControls(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && !isBidiControl(text.at(i)))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        if (!isBidiControl(text.at(i)))
            out += text.at(i);
    }
    return out;
}

QString withoutBidiControlsCapped(const QString &text, int maxChars)
{
    // The slack leaves room for the controls dropped from the kept part.
    return withoutBidiControls(text.left(maxChars + 64)).left(maxChars);
}

QString elidedRowText(const QFontMetrics &metrics, const QString &text, int width, Qt::TextElideMode mode)
{
    return metrics.elidedText(withoutBidiControls(text), mode, width);
}

} // namespace kit
