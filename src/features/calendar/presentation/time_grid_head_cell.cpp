/*
 * Paints a day's number, with the weekday above it unless compact, and acts as the button for that
 * day. setDay replaces the whole shown state at once and schedules a repaint, so a cell can be
 * handed another day at any time. The vertical steps in paintEvent must add up to what heightFor
 * returns, since callers size cells by it.
 */
#include "features/calendar/presentation/time_grid_head_cell.h"

#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"

#include <QKeyEvent>
#include <QPainter>

TimeGridHeadCell::TimeGridHeadCell(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TimeGridHeadCell::setDay(const QDate &day, const QString &weekday, bool today, bool compact,
                              const QString &label)
{
    day_ = day;
    weekday_ = weekday;
    today_ = today;
    compact_ = compact;
    setObjectName(QStringLiteral("timeGridHead-") + dayKey(day));
    setAccessibleName(label);
    update();
}

void TimeGridHeadCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const QRect cell = rect();
    int y = 6;
    if (!compact_) {
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(roles.onSurfaceVariant);
        p.drawText(QRect(0, y, cell.width(), 16), Qt::AlignCenter, weekday_);
        // The number's box starts at 28 here; its own 24 and a margin of 6 make 58, the height
        // heightFor(false) gives.
        y += 16 + 6;
    }
    QFont number = font();
    number.setPixelSize(13);
    number.setWeight(QFont::DemiBold);
    p.setFont(number);
    const QString text = QString::number(day_.day());
    // At 24 wide the radius of 12 makes a circle; a wider number stretches it into a pill.
    const int boxWidth = std::max(24, QFontMetrics(number).horizontalAdvance(text) + 8);
    // center() rounds down for an even width, hence the 1: in a cell 100 wide, 49 + 1 - 12 puts
    // the box at 38, with 38 free on both sides.
    const QRect box(cell.center().x() + 1 - boxWidth / 2, y, boxWidth, 24);
    p.setRenderHint(QPainter::Antialiasing);
    if (today_) {
        p.setPen(Qt::NoPen);
        p.setBrush(roles.primary);
        p.drawRoundedRect(QRectF(box), 12, 12);
        p.setPen(roles.onPrimary);
    } else {
        p.setPen(roles.onSurface);
    }
    p.drawText(box, Qt::AlignCenter, text);
    if (hasFocus()) {
        QPen pen(roles.onSurface, 1);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void TimeGridHeadCell::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
