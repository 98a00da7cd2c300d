// Text drawing shared by the files module's painted views.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace files_text {

QFont font(const QFont &base, int pixelSize, int weight = QFont::Normal);
// The text wrapped at `width` and cut after `maxLines` lines, the last one ending with "…"
// when something was left out.
QStringList cutLines(const QString &text, const QFont &font, int width, int maxLines);
// Draws the lines from the top of `rect`, vertically centred as a block.
void drawLines(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
               const QColor &color, int maxLines);

} // namespace files_text
