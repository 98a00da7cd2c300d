/*
 * Paints the mark from scratch on each paint event: shadow first, then the white square over it,
 * then the logo. The widget is fixed at the square's size plus the shadow room on each side.
 */
#include "features/auth/presentation/brand_mark.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {
// Room around the square for its shadow.
constexpr int kShadow = 6;
} // namespace

BrandMark::BrandMark(int size, QWidget *parent) : QWidget(parent), size_(size)
{
    setObjectName(QStringLiteral("loginBrandMark"));
    setFixedSize(size + 2 * kShadow, size + 2 * kShadow);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TranslucentBackground);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(kShadow, kShadow, size_, size_);
    const qreal radius = kCornerRatio * size_;
    // Six faint layers, largest first, overlap so that the shadow darkens towards the square. The
    // outermost (i = 6) reaches 3.6 sideways, 1.8 up and 6 down, which just fits the room of
    // kShadow.
    for (int i = kShadow; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(square.adjusted(-i * 0.6, -i * 0.3, i * 0.6, i), radius + i, radius + i);
        p.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    QPainterPath path;
    path.addRoundedRect(square, radius, radius);
    p.fillPath(path, Qt::white);

    QSvgRenderer logo(QString::fromLatin1(kAssetPath));
    if (logo.isValid()) {
        // Fitted inside the square with a small inner margin, aspect kept.
        const qreal inner = size_ * 0.78;
        QSizeF drawn = logo.viewBoxF().size();
        drawn.scale(inner, inner, Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), drawn);
        target.moveCenter(square.center());
        logo.render(&p, target);
    }
}
