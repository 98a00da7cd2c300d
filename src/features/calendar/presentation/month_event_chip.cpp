/*
 * Draws one calendar occurrence as a clickable chip. setOccurrence stores it and prepares the
 * title and the accessible name, and paintEvent then works in layers: body, marker, start time,
 * shortened title, and the outlines last, on top. timePrefix and isTentative depend on their
 * argument alone, so MonthGridView can give the same answers without a chip. What a click does is
 * left to the listener of clicked.
 */
#include "features/calendar/presentation/month_event_chip.h"

#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "kit/local_time_batch.h"
#include "kit/safe_html/untrusted_text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Dashes of 3 px with gaps of 2 along the rounded outline.
void paintDashedOutline(QPainter &p, const QRectF &box, const QColor &color)
{
    QPainterPath outline;
    // The half pixel puts the 1 px pen on whole pixels inside the box instead of across its edge.
    outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QPen pen(color, 1);
    // Qt counts dash lengths in pen widths, so these are pixels only while the pen is 1 wide.
    pen.setDashPattern({3, 2});
    p.strokePath(outline, pen);
}

// Diagonals rising to the right, 5 px apart, clipped to the area.
void paintStripes(QPainter &p, const QRectF &area, const QColor &color)
{
    p.save();
    // Intersecting keeps the rounded clip that paintEvent has set; replacing it would let stripes
    // out at the corners.
    p.setClipRect(area, Qt::IntersectClip);
    p.setPen(QPen(color, 2));
    const qreal w = area.width();
    const qreal h = area.height();
    // b is the height at which a line meets the right edge. For the marker of 4 by 22 it takes -4,
    // 1, 6, 11, 16 and 21, so lines start above the area and the clip trims them.
    for (qreal b = -w; b < h + w; b += 5)
        p.drawLine(QPointF(area.left(), area.top() + b + w), QPointF(area.left() + w, area.top() + b));
    p.restore();
}

} // namespace

MonthEventChip::MonthEventChip(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void MonthEventChip::setOccurrence(const CalendarOccurrence &occurrence)
{
    occurrence_ = occurrence;
    setObjectName(QStringLiteral("calendarEvent-") + occurrence.eventId);
    // Not the button's text: an "&" in a title would make a keyboard shortcut of it.
    // More characters than a chip shows at its widest.
    shownTitle_ = occurrence.title.oneLine();
    setAccessibleName(timePrefix(occurrence) + shownTitle_);
    update();
}

QString MonthEventChip::timePrefix(const CalendarOccurrence &o)
{
    if (o.allDay)
        return {};
    const QTime t = kit::localTime(o.startAt).time();
    // The trailing space is the only gap before the title, both in the accessible name and on the
    // chip.
    return QString::number(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(' ');
}

bool MonthEventChip::isTentative(const CalendarOccurrence &o)
{
    return o.status == QLatin1String("TENTATIVE");
}

void MonthEventChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const CalendarOccurrence &o = occurrence_;
    const bool tentative = isTentative(o);
    const QRect chip = rect();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(chip), 3, 3);
    QColor tint = roles.primary;
    tint.setAlphaF(0.16f);
    p.fillPath(shape, tentative ? roles.surfaceContainerHighest : tint);
    p.save();
    // Makes the square marker follow the chip's rounded corners.
    p.setClipPath(shape, Qt::IntersectClip);
    const QRectF marker(chip.left(), chip.top(), 4, chip.height());
    QColor markerColor = roles.primary;
    markerColor.setAlphaF(tentative ? 0.55f : 0.45f);
    if (tentative)
        paintStripes(p, marker, markerColor);
    else
        p.fillRect(marker, markerColor);
    QFont chipFont = font();
    chipFont.setPixelSize(12);
    const QRect textArea = chip.adjusted(8, 0, -2, 0);
    const QString prefix = timePrefix(o);
    const QFontMetrics fm(chipFont);
    QColor prefixColor = roles.onSurface;
    prefixColor.setAlphaF(0.72f);
    p.setFont(chipFont);
    p.setPen(prefixColor);
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, prefix);
    QFont titleFont = chipFont;
    // A font of its own, so that the start time is not struck through with the title.
    titleFont.setStrikeOut(o.isCancelled());
    p.setFont(titleFont);
    p.setPen(roles.onSurface);
    // The title gets what the time leaves: a chip of 120 px has 110 for text, and a prefix of 30
    // leaves 80. An all-day event has an empty prefix and starts at the left.
    const int used = fm.horizontalAdvance(prefix);
    p.drawText(textArea.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(shownTitle_, Qt::ElideRight, textArea.width() - used));
    // Ends the rounded clip, so that the outlines below are drawn unclipped.
    p.restore();
    if (tentative) {
        QColor dash = roles.primary;
        dash.setAlphaF(0.7f);
        paintDashedOutline(p, QRectF(chip), dash);
    }
    if (hasFocus()) {
        QPen pen(roles.onSurface, 1);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

void MonthEventChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
