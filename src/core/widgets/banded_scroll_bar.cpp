#include "core/widgets/banded_scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComplex>

#include <cmath>

namespace {

// Device pixel rows in one band: one fewer than the engine's threshold for a threaded fill.
constexpr int kBandDeviceRows = 95;

class BandedScrollBarStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int scale = int(std::lround(ratio));
        const int bandRows = kBandDeviceRows / std::max(scale, 1);
        const QRect area = option->rect;
        // A fractional scale would place the bands between device pixels: drawn whole there.
        if (control != CC_ScrollBar || !painter || scale < 1 || ratio != scale || area.height() <= bandRows
            || area.width() <= 0) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Each band is drawn whole by the wrapped style into an image of its own size: the
        // image's edge clips what lies outside it, which the style's own clipping cannot undo.
        QImage band(QSize(area.width(), bandRows) * scale, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(scale);
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
            const int rows = std::min(bandRows, area.bottom() + 1 - top);
            band.fill(Qt::transparent);
            {
                QPainter bandPainter(&band);
                bandPainter.translate(-area.left(), -top);
                QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
            }
            painter->drawImage(QRect(area.left(), top, area.width(), rows), band,
                               QRect(0, 0, area.width() * scale, rows * scale));
        }
    }
};

BandedScrollBarStyle *sharedStyle()
{
    // One instance for the application, made over the application's style and freed with it.
    static QPointer<BandedScrollBarStyle> style;
    if (!style) {
        style = new BandedScrollBarStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void paintInBands(QScrollBar *bar)
{
    if (bar && qApp)
        bar->setStyle(sharedStyle());
}
