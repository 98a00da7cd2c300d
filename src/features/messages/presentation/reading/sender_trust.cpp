/*
 * Reduces sender text to a lower-case bare address and takes its domain, which needs an "@" and a
 * dot.
 */
#include "features/messages/presentation/reading/sender_trust.h"

QString bareAddress(const QString &text)
{
    const qsizetype open = text.lastIndexOf(u'<');
    if (open >= 0) {
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close > open)
            return text.mid(open + 1, close - open - 1).trimmed().toLower();
    }
    return text.trimmed().toLower();
}

std::optional<QString> domainOf(const QString &text)
{
    const QString address = bareAddress(text);
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    const QString domain = address.mid(at + 1);
    if (!domain.contains(u'.'))
        return std::nullopt;
    return domain;
}
