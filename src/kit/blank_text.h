// White space as a Unicode-aware trim knows it: QChar::isSpace() and U+FEFF, which
// QString::trimmed() keeps.
#pragma once

#include <QChar>
#include <QString>

namespace kit {

inline bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

// True for an empty text and for one made only of blanks.
inline bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

// `text` without its leading and trailing blanks (U+FEFF included, unlike QString::trimmed()).
inline QString trimmedBlank(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace kit
