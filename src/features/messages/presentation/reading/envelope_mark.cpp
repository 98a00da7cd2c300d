/*
 * Draws an envelope from three filled shapes whose corners are fractions of the given size, so the
 * drawing scales with the area it is handed.
 */
#include "features/messages/presentation/reading/envelope_mark.h"

#include <QPainter>
#include <QPainterPath>

EnvelopeMark::EnvelopeMark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("readingEnvelopeMark"));
    setFixedSize(kSize);
}

void EnvelopeMark::paint(QPainter &painter, const QSizeF &size, const QColor &color)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const auto fill = [&](const QPainterPath &path, qreal opacity) {
        QColor tinted = color;
        // The opacity replaces the alpha the colour came with, rather than multiplying it.
        tinted.setAlphaF(opacity);
        painter.fillPath(path, tinted);
    };
    QPainterPath body;
    // At 132 by 96 the body starts at 0.28 × 96 = 26.88 and reaches the bottom edge, since 0.28 +
    // 0.72 = 1.
    body.addRoundedRect(QRectF(0, 0.28 * h, w, 0.72 * h), 6, 6);
    fill(body, 0.18);
    QPainterPath flap;
    flap.moveTo(0, 0.3 * h);
    flap.lineTo(w / 2, 0);
    flap.lineTo(w, 0.3 * h);
    flap.closeSubpath();
    fill(flap, 0.55);
    QPainterPath fold;
    fold.moveTo(0.06 * w, 0.98 * h);
    fold.lineTo(w / 2, 0.52 * h);
    fold.lineTo(0.94 * w, 0.98 * h);
    fold.closeSubpath();
    fill(fold, 0.32);
}

void EnvelopeMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The theme's primary colour.
    paint(painter, size(), palette().color(QPalette::Highlight));
}
