/*
 * Strips bidirectional controls from outside text and shapes such text for rows, buttons and
 * menus. The filter works on plain strings, while row and menu forms come from OutsideText. Every
 * addOutsideEntry overload ends in the last one, which alone changes the menu.
 */
#include "kit/safe_html/untrusted_text.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>

namespace kit {

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    // Both ranges are inclusive; the marks U+200E and U+200F lie outside them and stay.
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withoutBidiControls(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && !isBidiControl(text.at(i)))
        ++i;
    // Nothing to drop: the implicitly shared string is returned without building a new one.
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
    return OutsideText(text).rowText(metrics, width, mode);
}

QString outsideEntryText(const QFontMetrics &metrics, const QString &text, int maxWidth,
                         Qt::TextElideMode mode)
{
    return OutsideText(text).menuEntry(metrics, maxWidth, mode);
}

QAction *addOutsideEntry(QMenu *menu, const QString &text)
{
    return addOutsideEntry(menu, QIcon(), OutsideText(text));
}

QAction *addOutsideEntry(QMenu *menu, const QIcon &icon, const QString &text)
{
    return addOutsideEntry(menu, icon, OutsideText(text));
}

QAction *addOutsideEntry(QMenu *menu, const OutsideText &text)
{
    return addOutsideEntry(menu, QIcon(), text);
}

QAction *addOutsideEntry(QMenu *menu, const QIcon &icon, const OutsideText &text)
{
    const QString shown = text.menuEntry(menu->fontMetrics());
    QAction *entry = menu->addAction(icon, shown);
    // Compared with the same form at a practically unlimited width, since the raw name can differ
    // without being cut, for example by a dropped control.
    if (shown != text.menuEntry(menu->fontMetrics(), QWIDGETSIZE_MAX)) {
        entry->setToolTip(text.lines(2000));
        // QMenu hides its actions' tooltips by default; this turns them on for the whole menu.
        menu->setToolTipsVisible(true);
    }
    return entry;
}

} // namespace kit
