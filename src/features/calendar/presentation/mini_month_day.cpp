/*
 * Paints one clickable day number and turns keys into signals. The parent pushes state in through
 * setDay, and painting reads those stored fields with the palette and font, so a change of state
 * has to end in update(). Input goes the other way: a pick leaves as clicked and an arrow key as
 * stepFocus, and the parent decides where the focus lands.
 */
#include "features/calendar/presentation/mini_month_day.h"

#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/day_grid_focus.h"

#include <QKeyEvent>
#include <QPainter>

MiniMonthDay::MiniMonthDay(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Kept out of the Tab chain here; MiniMonthDays gives StrongFocus to the day that is its Tab
    // stop.
    setFocusPolicy(Qt::ClickFocus);
}

void MiniMonthDay::setDay(const QDate &day, bool inMonth, bool today, bool selected, const QString &label)
{
    day_ = day;
    inMonth_ = inMonth;
    today_ = today;
    selected_ = selected;
    setObjectName(QStringLiteral("miniDay-") + dayKey(day));
    setText(QString::number(day.day()));
    setAccessibleName(label);
    update();
}

QSize MiniMonthDay::sizeHint() const
{
    return {26, kHeight};
}

void MiniMonthDay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const QPointF centre = QRectF(rect()).center();
    // In a 26 px square the circle leaves 1.5 px on each side, room for the outer half of the
    // ring's pen.
    const QRectF circle(centre.x() - 11.5, centre.y() - 11.5, 23, 23);
    QColor ink = roles.onSurface;
    if (today_) {
        p.setPen(Qt::NoPen);
        p.setBrush(roles.primary);
        p.drawEllipse(circle);
        ink = roles.onPrimary;
    } else {
        // Today comes first: when it is also selected it has no ring, and it is not muted outside
        // the month.
        if (selected_) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(roles.primary, 1.5));
            p.drawEllipse(circle);
        }
        if (!inMonth_) {
            ink = roles.onSurfaceVariant;
            ink.setAlphaF(0.5f);
        }
    }
    if (hasFocus()) {
        QPen pen(roles.onSurface, 1);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    QFont number = font();
    number.setPixelSize(11);
    p.setFont(number);
    p.setPen(ink);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void MiniMonthDay::keyPressEvent(QKeyEvent *event)
{
    // Zero means the key is no step, and the switch below gets it.
    if (const int days = dayGridStep(event->key())) {
        Q_EMIT stepFocus(days);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}
