/*
 * Paints a selectable tile whose background runs through a ColourFade. setSelected() is the entry
 * point: it records the state, aims the fade at the colour backgroundFor() gives and repaints, and
 * paintEvent() draws whatever colour the fade holds at that moment. Hover and focus are painted on
 * top of that colour and do not touch the fade.
 */
#include "features/account/presentation/contacts_scope_tile.h"

#include "core/widgets/colour_fade.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int kTileGlyph = 16;
constexpr int kLabelLeft = 6 + kTileGlyph + 7;

} // namespace

ContactsScopeTile::ContactsScopeTile(const QString &icon, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), fade_(new ColourFade(this, kFadeMs))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Painted to fit: a label too long for its room ends in an ellipsis.
    setProperty("elidesText", true);
    setCheckable(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this first jump the fade would have no defined resting colour; an unselected tile
    // rests on transparent, which paintEvent() skips.
    fade_->jumpTo(backgroundFor(false, palette()));
}

QColor ContactsScopeTile::background() const
{
    return fade_->current();
}

QColor ContactsScopeTile::backgroundFor(bool selected, const QPalette &palette)
{
    if (!selected)
        return QColor(Qt::transparent);
    const ThemeRoles roles = ThemeRoles::of(palette);
    // QColor lightness runs from 0 to 255, so a surface below the middle counts as dark.
    const bool dark = roles.surface.lightness() < 128;
    if (!dark)
        return kLightSelected;
    // A dark theme without a primary container tints with its primary colour.
    return roles.primaryContainer.isValid() ? roles.primaryContainer : roles.primary;
}

// A checkable button toggles its checked state on a click, while painting reads only selected_.
// This call sets both, so the state announced and the state drawn agree again after it.
void ContactsScopeTile::setSelected(bool selected)
{
    selected_ = selected;
    setChecked(selected);
    fade_->moveTo(backgroundFor(selected, palette()));
    update();
}

QFont ContactsScopeTile::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12); // 11.5 px drawn at a whole pixel size
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    return f;
}

QString ContactsScopeTile::shownText() const
{
    return QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, qMax(0, width() - kLabelLeft - 6));
}

QSize ContactsScopeTile::sizeHint() const
{
    // Measured in the heavier weight even when unselected, so the hint stays the same when
    // selection turns the label bold.
    QFont bold = labelFont();
    bold.setWeight(QFont::DemiBold);
    return {kLabelLeft + qCeil(QFontMetricsF(bold).horizontalAdvance(text())) + 1 + 6, kHeight};
}

void ContactsScopeTile::paintEvent(QPaintEvent *)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (fade_->current().alpha() > 0) {
        p.setBrush(fade_->current());
        p.drawRoundedRect(rect(), 4, 4);
    }
    if (!selected_ && (underMouse() || hasFocus())) {
        QColor hover = roles.onSurface;
        hover.setAlphaF(hasFocus() ? 0.10 : 0.06);
        p.setBrush(hover);
        p.drawRoundedRect(rect(), 4, 4);
    }
    // The plain focus tint is left out on a selected tile, so focus shows there as an outline. The
    // half-pixel inset centres the 1 px pen inside the widget; on the edge itself half the line
    // would be clipped.
    if (hasFocus() && selected_) {
        p.setPen(QPen(roles.primary, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const QColor ink = selected_ ? roles.primary : roles.onSurfaceVariant;
    kit::Icons::icon(icon_, ink, kTileGlyph)
        .paint(&p, QRect(6, (height() - kTileGlyph) / 2, kTileGlyph, kTileGlyph));
    p.setFont(labelFont());
    p.setPen(selected_ ? roles.primary : roles.onSurface);
    p.drawText(QRect(kLabelLeft, 0, width() - kLabelLeft - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
               shownText());
}

void ContactsScopeTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A palette change jumps instead of fading, because the old colour belongs to the theme
        // just left.
        fade_->jumpTo(backgroundFor(selected_, palette()));
    }
}
