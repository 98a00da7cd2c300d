/*
 * Paints a narrow button by hand: a flat fill in a surface colour with one icon centred on it. The
 * colours are read from the palette at each paint, so a changed palette shows at the next repaint.
 */
#include "core/widgets/edge_arrow.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QPainter>

EdgeArrow::EdgeArrow(const QString &icon, const QString &key, QWidget *parent, bool lowSurface)
    : QAbstractButton(parent), icon_(icon), lowSurface_(lowSurface)
{
    setObjectName(key);
    setFixedWidth(kWidth);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void EdgeArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    // A theme without a valid low surface colour falls back to the plain surface.
    painter.fillRect(rect(), lowSurface_ && roles.surfaceContainerLow.isValid() ? roles.surfaceContainerLow
                                                                                : roles.surface);
    painter.setPen(roles.onSurfaceVariant);
    painter.setFont(kit::Icons::font(18));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, icon_);
}
