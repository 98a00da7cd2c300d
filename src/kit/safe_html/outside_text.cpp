#include "kit/safe_html/outside_text.h"

#include "kit/safe_html/untrusted_text.h"

#include <QFontMetrics>

#include <algorithm>

namespace kit {

namespace {

bool breaksLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
           || c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator);
}

QString escapedAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString OutsideText::oneLine(int maxChars) const
{
    const QString kept = withoutBidiControlsCapped(raw_, maxChars);
    // Most texts hold no break: they are returned as they are, not copied.
    if (std::none_of(kept.cbegin(), kept.cend(), breaksLine))
        return kept;
    QString line;
    line.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // A CR LF is one break, shown as one space.
        if (kept.at(i) == QLatin1Char('\r') && i + 1 < kept.size() && kept.at(i + 1) == QLatin1Char('\n'))
            continue;
        line += breaksLine(kept.at(i)) ? QLatin1Char(' ') : kept.at(i);
    }
    return line;
}

QString OutsideText::lines(int maxChars) const
{
    QString kept = withoutBidiControlsCapped(raw_, maxChars);
    // A CR LF is one break; a lone CR would draw its line over the one before.
    if (kept.contains(QLatin1Char('\r')))
        kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return kept;
}

QString OutsideText::menuEntry(const QFontMetrics &metrics, int maxWidth, Qt::TextElideMode mode) const
{
    // More characters than any entry shows at its widest.
    constexpr int kMenuEntryMaxChars = 400;
    return escapedAmpersands(metrics.elidedText(oneLine(kMenuEntryMaxChars), mode, maxWidth));
}

QString OutsideText::rowText(const QFontMetrics &metrics, int width, Qt::TextElideMode mode) const
{
    return metrics.elidedText(oneLine(), mode, width);
}

} // namespace kit
