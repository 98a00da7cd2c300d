/*
 * Paints the provider logos as vector shapes and icon-font glyphs, scaled from the target
 * rectangle. ProviderLogo::paint is the single entry: it saves the painter, picks the helper for
 * the kind and restores the painter, so callers can go on drawing with their own state. The
 * widget's paintEvent goes through the same function, as does any other code that wants a logo
 * without a widget.
 */
#include "features/account/presentation/provider_logos.h"

#include "kit/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void paintMicrosoft(QPainter &p, const QRectF &r)
{
    // Only the width counts, in both directions: the tiles stay square on any rectangle.
    const qreal w = r.width();
    // At width 26 the gap is 2.08 and each tile 11.96, which together fill the 26 exactly.
    const qreal gap = 0.08 * w;
    const qreal side = (w - gap) / 2;
    const QRgb colours[4] = {0xFFF25022, 0xFF7FBA00, 0xFF00A4EF, 0xFFFFB900};
    for (int i = 0; i < 4; ++i) {
        // The remainder gives the column and the integer quotient the row, so the colours run top
        // left, top right, bottom left, bottom right.
        const qreal x = r.left() + (i % 2) * (side + gap);
        const qreal y = r.top() + (i / 2) * (side + gap);
        p.fillRect(QRectF(x, y, side, side), QColor::fromRgba(colours[i]));
    }
}

void paintGmail(QPainter &p, const QRectF &r)
{
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal bar = 0.16 * w;
    const qreal top = r.top() + 0.22 * h;
    const qreal bottom = r.top() + 0.85 * h;
    p.fillRect(QRectF(r.left(), top, bar, bottom - top), QColor::fromRgba(0xFF4285F4));
    p.fillRect(QRectF(r.right() - bar, top, bar, bottom - top), QColor::fromRgba(0xFF34A853));
    const QPointF centre(r.left() + 0.5 * w, r.top() + 0.58 * h);
    // The diagonals start 0.08 w in from each edge, half a bar's width, which is the middle of the
    // uprights.
    const qreal startY = top + 0.08 * w;
    QPen pen;
    pen.setWidthF(bar);
    pen.setCapStyle(Qt::FlatCap);
    pen.setColor(QColor::fromRgba(0xFFFBBC04));
    p.setPen(pen);
    p.drawLine(QPointF(r.right() - 0.08 * w, startY), centre);
    // The painter holds its own copy of the pen, so the new colour needs another setPen. Drawn
    // second, the red stroke covers the yellow one where they meet.
    pen.setColor(QColor::fromRgba(0xFFEA4335));
    p.setPen(pen);
    p.drawLine(QPointF(r.left() + 0.08 * w, startY), centre);
    p.setPen(Qt::NoPen);
}

void paintIcloud(QPainter &p, const QRectF &r)
{
    const qreal w = r.width();
    const qreal h = r.height();
    const auto at = [&](qreal fx, qreal fy) { return QPointF(r.left() + fx * w, r.top() + fy * h); };
    QPainterPath cloud;
    cloud.addRoundedRect(QRectF(at(0.1, 0.52), at(0.9, 0.82)), 0.15 * w, 0.15 * w);
    // Both radii come from the width, so the puffs stay circles in a rectangle that is not square.
    cloud.addEllipse(at(0.33, 0.5), 0.2 * w, 0.2 * w);
    cloud.addEllipse(at(0.54, 0.4), 0.25 * w, 0.25 * w);
    cloud.addEllipse(at(0.74, 0.54), 0.18 * w, 0.18 * w);
    // The shapes overlap; the default odd-even rule would leave holes where two of them cross.
    cloud.setFillRule(Qt::WindingFill);
    p.fillPath(cloud, QColor::fromRgba(0xFF3693F3));
}

void paintBadge(QPainter &p, const QRectF &r, QRgb colour, qreal radiusFraction)
{
    QPainterPath square;
    square.addRoundedRect(r, radiusFraction * r.width(), radiusFraction * r.width());
    p.fillPath(square, QColor::fromRgba(colour));
}

void paintYahoo(QPainter &p, const QRectF &r)
{
    paintBadge(p, r, 0xFF5F01D1, 0.22);
    QFont font = p.font();
    // A font's pixel size must be above zero, hence the floor of 1 for tiny rectangles. At width
    // 28 the size is 13.
    font.setPixelSize(qMax(1, qRound(0.48 * r.width())));
    font.setWeight(QFont::ExtraBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("Y!"));
    p.setPen(Qt::NoPen);
}

void paintGlyph(QPainter &p, const QRectF &r, const QString &glyph, const QColor &colour, qreal fraction)
{
    // The icon font is loaded before a font object is asked for.
    kit::Icons::ensureLoaded();
    p.setFont(kit::Icons::font(qMax(1, qRound(fraction * r.width()))));
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, glyph);
    p.setPen(Qt::NoPen);
}

} // namespace

int ProviderLogo::defaultSize(ProviderLogoKind kind)
{
    switch (kind) {
    case ProviderLogoKind::microsoft:
        return 26;
    case ProviderLogoKind::dozozAdove:
        return 30;
    default:
        return 28;
    }
}

ProviderLogo::ProviderLogo(ProviderLogoKind kind, QWidget *parent)
    : ProviderLogo(kind, defaultSize(kind), parent)
{}

// The fixed size equals the size hint, so a layout can't stretch the logo.
ProviderLogo::ProviderLogo(ProviderLogoKind kind, int size, QWidget *parent)
    : QWidget(parent), kind_(kind), size_(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ProviderLogo::paint(QPainter &p, ProviderLogoKind kind, const QRectF &r, const QColor &muted)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case ProviderLogoKind::microsoft:
        paintMicrosoft(p, r);
        break;
    case ProviderLogoKind::gmail:
        paintGmail(p, r);
        break;
    case ProviderLogoKind::icloud:
        paintIcloud(p, r);
        break;
    case ProviderLogoKind::yahoo:
        paintYahoo(p, r);
        break;
    case ProviderLogoKind::dozozAdove:
        // The badge goes first, as the white glyph is drawn on top of it; at width 30 the glyph is
        // 19 pixels.
        paintBadge(p, r, 0xFF1C74C0, 0.24);
        paintGlyph(p, r, QStringLiteral("mail"), Qt::white, 0.62);
        break;
    case ProviderLogoKind::imap:
        paintGlyph(p, r, QStringLiteral("email"), muted, 1.0);
        break;
    case ProviderLogoKind::pop:
        paintGlyph(p, r, QStringLiteral("markunread_mailbox"), muted, 1.0);
        break;
    }
    p.restore();
}

void ProviderLogo::paintEvent(QPaintEvent *)
{
    // The muted colour is read at each paint, so a palette change shows at the next repaint.
    QPainter p(this);
    paint(p, kind_, QRectF(0, 0, size_, size_), palette().color(QPalette::PlaceholderText));
}
