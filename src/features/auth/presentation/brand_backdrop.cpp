/*
 * Draws the brand picture once into a pixmap and copies that pixmap on later repaints, so the SVG
 * is parsed again only when the cache is empty or no longer fits. A resize merely drops the cache,
 * and the next paint rebuilds it.
 */
#include "features/auth/presentation/brand_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// The picture scaled to cover `size` (cropped, never stretched), then darkened.
QPixmap renderBackdrop(const QSize &size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Base colour for a picture that fails to load or has transparent parts. It also makes the
    // pixmap opaque, which WA_OpaquePaintEvent relies on.
    pixmap.fill(QColor(0x0B, 0x1F, 0x4B));
    QPainter p(&pixmap);
    QSvgRenderer svg(QString::fromLatin1(BrandBackdrop::kAssetPath));
    if (svg.isValid()) {
        const QSizeF source = svg.viewBoxF().size();
        // The larger ratio covers both sides: a 400x400 picture in an 800x600 area gives max(2,
        // 1.5) = 2, so it is drawn 800x800 from y = -100.
        const qreal scale = qMax(size.width() / source.width(), size.height() / source.height());
        const QSizeF drawn = source * scale;
        svg.render(&p,
                   QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
                          drawn));
    }
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, QColor(0, 0, 0, qRound(0.55 * 255)));
    shade.setColorAt(1, QColor(0, 0, 0, qRound(0.78 * 255)));
    p.fillRect(QRect(QPoint(0, 0), size), shade);
    return pixmap;
}

} // namespace

BrandBackdrop::BrandBackdrop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginBrandBackdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BrandBackdrop::resizeEvent(QResizeEvent *)
{
    cache_ = QPixmap();
}

void BrandBackdrop::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (cache_.isNull() || cache_.deviceIndependentSize().toSize() != size())
        cache_ = renderBackdrop(size(), devicePixelRatioF());
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
}
