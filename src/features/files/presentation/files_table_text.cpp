/*
 * Sets fonts by pixel size and breaks text into a limited number of lines, which drawLines then
 * paints as one block.
 */
#include "features/files/presentation/files_table_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

QFont files_text::font(const QFont &base, int pixelSize, int weight)
{
    QFont f = base;
    // A pixel size replaces any point size in the base font; family and other traits carry over.
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QStringList files_text::cutLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text and is elided to the width: with a
        // limit of 2, text needing four lines keeps its first line and squeezes the rest into the
        // second. Simplifying first turns inner line breaks into spaces.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            consumed = int(text.size());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(consumed);
    return lines;
}

void files_text::drawLines(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                           const QColor &color, int maxLines)
{
    const QStringList lines = cutLines(text, font, rect.width(), maxLines);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    // Centres the lines actually produced, not the limit: two 17 px lines in a 48 px cell start 7
    // px down.
    int y = rect.top() + (rect.height() - lineHeight * int(lines.size())) / 2;
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    for (const QString &line : lines) {
        painter->drawText(QRect(rect.left(), y, rect.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        y += lineHeight;
    }
    painter->restore();
}
