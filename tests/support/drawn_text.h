// Where a widget's text is drawn, read from its pixels rather than from the text it holds: a
// text clipped by its own widget still holds every letter.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

// The columns that carry ink: the first and the last holding a pixel that stands well apart
// from the background (the colour most of the picture wears).
struct InkSpan {
    int left = -1;
    int right = -1;
    int width() const { return left < 0 ? 0 : right - left + 1; }
};

inline int colourDistance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

inline InkSpan inkSpan(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int strongest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        strongest = std::max(strongest, colourDistance(it.key(), background));
    InkSpan span;
    if (strongest == 0)
        return span;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colourDistance(image.pixel(x, y), background) * 10 >= strongest * 4) {
                span.left = span.left < 0 ? x : std::min(span.left, x);
                span.right = std::max(span.right, x);
            }
    return span;
}

// The width of ink `text` leaves when drawn whole in `font`, unclipped.
inline int wholeInkWidth(const QString &text, const QFont &font)
{
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 40, QFontMetrics(font).height() + 20,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(20, 10 + QFontMetrics(font).ascent()), text);
    painter.end();
    return inkSpan(image).width();
}
