#include "kit/safe_html/untrusted_text.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>

namespace kit {

namespace {

// More characters than any entry shows at its widest.
constexpr int kMenuEntryMaxChars = 400;

} // namespace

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

namespace {

QString elidedEntry(const QFontMetrics &metrics, const QString &clean)
{
    return metrics.elidedText(clean, Qt::ElideMiddle, kMenuEntryMaxWidth);
}

QString escapedAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString outsideEntryText(const QFontMetrics &metrics, const QString &text)
{
    return escapedAmpersands(elidedEntry(metrics, withoutBidiControlsCapped(text, kMenuEntryMaxChars)));
}

QAction *addOutsideEntry(QMenu *menu, const QString &text)
{
    return addOutsideEntry(menu, QIcon(), text);
}

QAction *addOutsideEntry(QMenu *menu, const QIcon &icon, const QString &text)
{
    const QString clean = withoutBidiControlsCapped(text, kMenuEntryMaxChars);
    const QString elided = elidedEntry(menu->fontMetrics(), clean);
    QAction *entry = menu->addAction(icon, escapedAmpersands(elided));
    if (elided != clean) {
        entry->setToolTip(withoutBidiControlsCapped(text, 2000));
        menu->setToolTipsVisible(true);
    }
    return entry;
}

} // namespace kit
