/*
 * Paints the quick-add circle with its plus from the palette's theme roles and lets Return and
 * Enter click it like the mouse does.
 */
#include "features/calendar/presentation/month_quick_add.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QKeyEvent>
#include <QPainter>

MonthQuickAdd::MonthQuickAdd(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
}

void MonthQuickAdd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeRoles roles = ThemeRoles::of(palette());
    p.setPen(hasFocus() ? QPen(roles.onSurface, 1.5) : QPen(Qt::NoPen));
    p.setBrush(roles.primary);
    // The inset is half of the 1.5 pen, so the focus ring stays inside the 20 by 20 widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    kit::Icons::icon(QStringLiteral("add"), roles.onPrimary, 14).paint(&p, rect().adjusted(3, 3, -3, -3));
}

void MonthQuickAdd::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base class leaves the event accepted, so the parent widget does not
    // get the key too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
