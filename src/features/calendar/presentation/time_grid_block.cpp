/*
 * Paints one calendar occurrence as a rounded box that acts as a button. setOccurrence stores the
 * occurrence and its one-line title and asks for a repaint; paintEvent works from that stored
 * state, so the same widget can be given another event at any time. Painting goes from back to
 * front: fill, left edge, tentative outline, text, focus ring. The accessible name and the painted
 * times share one helper, so they agree.
 */
#include "features/calendar/presentation/time_grid_block.h"

#include "core/widgets/theme_roles.h"
#include "kit/local_time_batch.h"
#include "kit/safe_html/untrusted_text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

bool blockIsTentative(const CalendarOccurrence &o)
{
    return o.status == QLatin1String("TENTATIVE");
}

QString timesOf(const CalendarOccurrence &o)
{
    return kit::localTime(o.startAt).toString(QStringLiteral("HH:mm")) + QStringLiteral(" – ")
           + kit::localTime(o.endAt).toString(QStringLiteral("HH:mm"));
}

} // namespace

TimeGridBlock::TimeGridBlock(bool dense, QWidget *parent) : QAbstractButton(parent), dense_(dense)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TimeGridBlock::setOccurrence(const CalendarOccurrence &occurrence)
{
    occurrence_ = occurrence;
    // The name follows the event, so a widget reused for another event is found under the new id.
    setObjectName(QStringLiteral("timeGridEvent-") + occurrence.eventId);
    // Not the button's text: an "&" in a title would make a keyboard shortcut of it.
    // More characters than a block shows at its largest.
    shownTitle_ = occurrence.title.oneLine();
    setAccessibleName(occurrence.allDay ? shownTitle_ : shownTitle_ + QLatin1Char(' ') + timesOf(occurrence));
    update();
}

void TimeGridBlock::paintEvent(QPaintEvent *)
{
    const QRect r = rect();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const CalendarOccurrence &o = occurrence_;
    const ThemeRoles roles = ThemeRoles::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), 4, 4);
    QColor tint = roles.primary;
    tint.setAlphaF(0.16f);
    p.fillPath(shape, blockIsTentative(o) ? roles.surfaceContainerHighest : tint);
    // Set before the edge bar is drawn, so that the bar's square corners are cut to the rounded
    // shape.
    p.setClipPath(shape);
    QColor edge = roles.primary;
    edge.setAlphaF(0.6f);
    p.fillRect(QRect(r.left(), r.top(), 3, r.height()), edge);
    // The outline has three sides because the edge bar already marks the left. The half-pixel
    // offsets centre the one-pixel pen on a pixel row or column.
    if (blockIsTentative(o)) {
        QColor line = roles.primary;
        line.setAlphaF(0.5f);
        p.setPen(QPen(line, 1));
        p.drawLine(QPointF(r.left() + 3, r.top() + 0.5), QPointF(r.right() + 0.5, r.top() + 0.5));
        p.drawLine(QPointF(r.right() + 0.5, r.top()), QPointF(r.right() + 0.5, r.bottom() + 1));
        p.drawLine(QPointF(r.left() + 3, r.bottom() + 0.5), QPointF(r.right() + 0.5, r.bottom() + 0.5));
    }
    // The left inset is the 3 pixel edge plus a gap of 6: a block 100 wide leaves 85 for text.
    const QRect content = r.adjusted(3 + 6, 2, -6, -2);
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setStrikeOut(o.isCancelled());
    p.setFont(titleFont);
    p.setPen(roles.onSurface);
    const QFontMetrics fm(titleFont);
    const int lines = dense_ ? 1 : 2;
    int y = content.top();
    QString rest = shownTitle_;
    // The line height cancels out in this test: a line is drawn as long as its top lies within the
    // content, and the clip cuts what hangs below the box.
    for (int i = 0; i < lines && !rest.isEmpty() && y + fm.height() <= content.bottom() + fm.height(); ++i) {
        QString line = rest;
        if (i == lines - 1 || fm.horizontalAdvance(rest) <= content.width()) {
            line = fm.elidedText(rest, Qt::ElideRight, content.width());
            rest.clear();
        } else {
            int cut = int(rest.size());
            // Stops at one character, so each pass uses up some of the title even in a column
            // narrower than a letter.
            while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > content.width())
                --cut;
            // Prefers to break after the last space that fits: "Team meeting" cut at 8 gives "Team
            // " and leaves "meeting". Without such a space the word itself is split.
            const qsizetype space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
            if (space > 0)
                cut = int(space) + 1;
            line = rest.left(cut);
            rest = rest.mid(cut);
        }
        p.drawText(QRect(content.left(), y, content.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   line);
        y += fm.height();
    }
    // y stands just below the last title line drawn, so a short title pulls the times up.
    if (!dense_ && !o.allDay) {
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(roles.onSurfaceVariant);
        const QFontMetrics sm(small);
        p.drawText(QRect(content.left(), y, content.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(timesOf(o), Qt::ElideRight, content.width()));
    }
    if (hasFocus()) {
        // The clip is lifted so that the ring is not trimmed by the box's shape.
        p.setClipping(false);
        QPen pen(roles.onSurface, 1);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void TimeGridBlock::keyPressEvent(QKeyEvent *event)
{
    // Goes through click(), so the keys emit the same clicked signal as the mouse. Other keys,
    // Space among them, are left to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
