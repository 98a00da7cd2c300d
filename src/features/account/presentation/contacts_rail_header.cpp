/*
 * Paints a one-line section header as a button: a hover or focus tint, a chevron, an optional icon
 * and the elided title. A click changes nothing here by itself; the handler of clicked() has to
 * call setExpanded(), which swaps the chevron and repaints. titleFont() and titleLeft() serve the
 * size hint, the eliding and the painting alike, so a change to either moves all three together.
 */
#include "features/account/presentation/contacts_rail_header.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QPainter>
#include <QtMath>

namespace {

constexpr int kHeaderGlyph = 16;

} // namespace

ContactsRailHeader::ContactsRailHeader(const QString &icon, qreal pixelSize, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), pixelSize_(pixelSize)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Painted to fit: a label too long for its room ends in an ellipsis.
    setProperty("elidesText", true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ContactsRailHeader::setExpanded(bool expanded)
{
    expanded_ = expanded;
    update();
}

QFont ContactsRailHeader::titleFont() const
{
    QFont f = font();
    // 11.5 px is drawn at 12: pixel sizes are whole.
    f.setPixelSize(qRound(pixelSize_));
    f.setWeight(QFont::DemiBold);
    return f;
}

// Without an icon the title starts at 4 + 16 + 10 = 30 px, with one at 4 + 16 + 5 + 16 + 7 = 48
// px; paintEvent() places the icon by the same steps.
int ContactsRailHeader::titleLeft() const
{
    // The chevron, then 10 px; or 5 px, the icon and 7 px.
    return 4 + kHeaderGlyph + (icon_.isEmpty() ? 10 : 5 + kHeaderGlyph + 7);
}

QString ContactsRailHeader::shownText() const
{
    return QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, qMax(0, width() - titleLeft() - 4));
}

QSize ContactsRailHeader::sizeHint() const
{
    // The final 4 is the right margin that shownText() also subtracts; the extra pixel leaves
    // slack for rounding between the two kinds of font metrics.
    return {titleLeft() + qCeil(QFontMetricsF(titleFont()).horizontalAdvance(text())) + 1 + 4, kHeight};
}

void ContactsRailHeader::paintEvent(QPaintEvent *)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        QColor hover = roles.onSurface;
        hover.setAlphaF(hasFocus() ? 0.10 : 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(rect(), 4, 4);
    }
    const int y = (height() - kHeaderGlyph) / 2;
    kit::Icons::icon(expanded_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                     roles.onSurface, kHeaderGlyph)
        .paint(&p, QRect(4, y, kHeaderGlyph, kHeaderGlyph));
    if (!icon_.isEmpty())
        kit::Icons::icon(icon_, roles.onSurfaceVariant, kHeaderGlyph)
            .paint(&p, QRect(4 + kHeaderGlyph + 5, y, kHeaderGlyph, kHeaderGlyph));
    p.setFont(titleFont());
    p.setPen(roles.onSurface);
    p.drawText(QRect(titleLeft(), 0, width() - titleLeft() - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
               shownText());
}
