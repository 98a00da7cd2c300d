#include "features/calendar/presentation/month_grid_view.h"
#include "kit/local_time_batch.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "kit/clock.h"
#include "kit/icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPad = 4;
constexpr int kLabelHeight = 26;
constexpr int kQuickAdd = 20;

// Dashes of 3 px with gaps of 2 along the rounded outline.
void paintDashedOutline(QPainter &p, const QRectF &box, const QColor &color)
{
    QPainterPath outline;
    outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QPen pen(color, 1);
    pen.setDashPattern({3, 2});
    p.strokePath(outline, pen);
}

// Diagonals rising to the right, 5 px apart, clipped by the caller.
void paintStripes(QPainter &p, const QRectF &area, const QColor &color)
{
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.setPen(QPen(color, 2));
    const qreal w = area.width();
    const qreal h = area.height();
    for (qreal b = -w; b < h + w; b += 5)
        p.drawLine(QPointF(area.left(), area.top() + b + w), QPointF(area.left() + w, area.top() + b));
    p.restore();
}

} // namespace

MonthGridView::MonthGridView(QWidget *parent) : QWidget(parent), texts_(viewTexts(parent))
{
    setObjectName(QStringLiteral("calendarMonthGrid"));
    setMinimumSize(7 * 40, kHeaderHeight + 6 * 40);
}

void MonthGridView::setState(const CalendarLoaded &loaded)
{
    texts_ = viewTexts(this);
    today_ = kit::Clock::current()->now().toLocalTime().date();
    days_.clear();
    byDay_.clear();
    for (const QDateTime &d : monthGridDays(loaded.month)) {
        days_.append(d.date());
        byDay_.insert(d.date(), loaded.forDay(d.date()));
    }
    month_ = loaded.month.date().month();
    selected_ = loaded.selectedDay.date();
    update();
}

QRect MonthGridView::cellRect(int index) const
{
    const int column = index % 7;
    const int row = index / 7;
    const int gridHeight = height() - kHeaderHeight - 1;
    const int left = column * width() / 7;
    const int right = (column + 1) * width() / 7;
    const int top = kHeaderHeight + 1 + row * gridHeight / 6;
    const int bottom = kHeaderHeight + 1 + (row + 1) * gridHeight / 6;
    return QRect(left, top, right - left, bottom - top);
}

bool MonthGridView::isNarrow() const
{
    return width() / 7 - 2 * kPad < kNarrowBelow;
}

bool MonthGridView::showsQuickAdd(const QDate &day) const
{
    return day == today_ || day == selected_;
}

QString MonthGridView::dayLabel(int index) const
{
    const QDate day = days_.value(index);
    const bool monthLabel = index == 0 || day.day() == 1;
    if (monthLabel && !isNarrow())
        return abreviationsDeMois(texts_).at(day.month() - 1) + QLatin1Char(' ') + QString::number(day.day());
    return two(day.day());
}

QList<CalendarOccurrence> MonthGridView::chips(const QDate &day) const
{
    return byDay_.value(day).mid(0, 2);
}

int MonthGridView::hiddenCount(const QDate &day) const
{
    return std::max(0, int(byDay_.value(day).size()) - 2);
}

QString MonthGridView::timePrefix(const CalendarOccurrence &o)
{
    if (o.allDay)
        return {};
    const QTime t = kit::localTime(o.startAt).time();
    return QString::number(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(' ');
}

bool MonthGridView::isTentative(const CalendarOccurrence &o)
{
    return o.status == QLatin1String("TENTATIVE");
}

QRect MonthGridView::dayRect(const QDate &day) const
{
    const int index = int(days_.indexOf(day));
    return index < 0 ? QRect() : cellRect(index);
}

QRect MonthGridView::quickAddRect(const QDate &day) const
{
    if (!showsQuickAdd(day))
        return {};
    const QRect cell = dayRect(day);
    if (cell.isEmpty())
        return {};
    return QRect(cell.right() - kPad - kQuickAdd, cell.top() + kPad + (kLabelHeight - kQuickAdd) / 2,
                 kQuickAdd, kQuickAdd);
}

QRect MonthGridView::chipRectAt(int index, int chip) const
{
    const QRect cell = cellRect(index).adjusted(kPad, kPad, -kPad, -kPad);
    const QRect r(cell.left(), cell.top() + kLabelHeight + 2 + chip * (kChipHeight + 2), cell.width() - 4,
                  kChipHeight);
    return r.intersected(cell);
}

QRect MonthGridView::chipRect(const QString &eventId) const
{
    for (int i = 0; i < days_.size(); ++i) {
        const QList<CalendarOccurrence> list = chips(days_.at(i));
        for (int c = 0; c < list.size(); ++c) {
            if (list.at(c).eventId == eventId)
                return chipRectAt(i, c);
        }
    }
    return {};
}

void MonthGridView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeRoles roles = ThemeRoles::of(palette());
    QFont header = font();
    header.setPixelSize(13);
    p.setFont(header);
    const QStringList names = nomsDeJours(texts_);
    for (int c = 0; c < 7; ++c) {
        const QRect r(c * width() / 7, 0, width() / 7, kHeaderHeight);
        p.setPen(roles.onSurfaceVariant);
        p.drawText(r.adjusted(8, 2, -2, -4), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(header).elidedText(names.at(c), Qt::ElideRight, r.width() - 10));
        p.setPen(QPen(roles.outlineVariant, 0.5));
        p.drawLine(QPointF(r.right() + 0.75, 0), QPointF(r.right() + 0.75, kHeaderHeight));
    }
    p.fillRect(QRect(0, kHeaderHeight, width(), 1), roles.outlineVariant);
    for (int i = 0; i < days_.size(); ++i) {
        const QDate day = days_.at(i);
        const QRect cell = cellRect(i);
        const bool today = day == today_;
        const bool marked = today || day == selected_;
        if (marked) {
            p.setPen(QPen(roles.primary, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(cell).adjusted(0.75, 0.75, -0.75, -0.75));
        } else {
            p.setPen(QPen(roles.outlineVariant, 0.5));
            p.drawLine(QPointF(cell.right() + 0.75, cell.top()),
                       QPointF(cell.right() + 0.75, cell.bottom() + 1));
            p.drawLine(QPointF(cell.left(), cell.bottom() + 0.75),
                       QPointF(cell.right() + 1, cell.bottom() + 0.75));
        }
        const QRect content = cell.adjusted(kPad, kPad, -kPad, -kPad);
        p.save();
        p.setClipRect(content);
        QFont label = font();
        label.setPixelSize(12);
        const bool monthLabel = i == 0 || day.day() == 1;
        label.setWeight(today || monthLabel ? QFont::DemiBold : QFont::Normal);
        p.setFont(label);
        const QString text = dayLabel(i);
        const int boxWidth = std::max(26, QFontMetrics(label).horizontalAdvance(text) + 10);
        const QRect box(content.left(), content.top(), boxWidth, kLabelHeight);
        if (today) {
            p.setPen(Qt::NoPen);
            p.setBrush(roles.primary);
            p.drawRoundedRect(QRectF(box), 13, 13);
            p.setPen(roles.onPrimary);
        } else {
            QColor c = roles.onSurface;
            if (day.month() != month_)
                c.setAlphaF(0.6f);
            p.setPen(c);
        }
        p.drawText(box, Qt::AlignCenter, text);
        if (marked) {
            const QRect add = quickAddRect(day);
            p.setPen(Qt::NoPen);
            p.setBrush(roles.primary);
            p.drawEllipse(QRectF(add));
            kit::Icons::icon(QStringLiteral("add"), roles.onPrimary, 14).paint(&p, add.adjusted(3, 3, -3, -3));
        }
        const QList<CalendarOccurrence> list = chips(day);
        QFont chipFont = font();
        chipFont.setPixelSize(12);
        for (int c = 0; c < list.size(); ++c) {
            const CalendarOccurrence &o = list.at(c);
            const QRect chip = chipRectAt(i, c);
            if (chip.isEmpty())
                continue;
            p.save();
            QPainterPath shape;
            shape.addRoundedRect(QRectF(chip), 3, 3);
            QColor tint = roles.primary;
            tint.setAlphaF(0.16f);
            p.fillPath(shape, isTentative(o) ? roles.surfaceContainerHighest : tint);
            p.setClipPath(shape, Qt::IntersectClip);
            const QRectF marker(chip.left(), chip.top(), 4, chip.height());
            QColor markerColor = roles.primary;
            markerColor.setAlphaF(isTentative(o) ? 0.55f : 0.45f);
            if (isTentative(o))
                paintStripes(p, marker, markerColor);
            else
                p.fillRect(marker, markerColor);
            const QRect textArea = chip.adjusted(8, 0, -2, 0);
            const QString prefix = timePrefix(o);
            QFontMetrics fm(chipFont);
            QColor prefixColor = roles.onSurface;
            prefixColor.setAlphaF(0.72f);
            p.setFont(chipFont);
            p.setPen(prefixColor);
            p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, prefix);
            QFont titleFont = chipFont;
            titleFont.setStrikeOut(o.isCancelled());
            p.setFont(titleFont);
            p.setPen(roles.onSurface);
            const int used = fm.horizontalAdvance(prefix);
            p.drawText(textArea.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(titleFont).elidedText(o.title, Qt::ElideRight, textArea.width() - used));
            p.restore();
            if (isTentative(o)) {
                QColor dash = roles.primary;
                dash.setAlphaF(0.7f);
                paintDashedOutline(p, QRectF(chip), dash);
            }
        }
        if (const int more = hiddenCount(day)) {
            QFont small = font();
            small.setPixelSize(10);
            p.setFont(small);
            p.setPen(roles.onSurfaceVariant);
            const int top = content.top() + kLabelHeight + 2 + 2 * (kChipHeight + 2);
            p.drawText(QRect(content.left() + 4, top, content.width() - 4, 14),
                       Qt::AlignLeft | Qt::AlignVCenter, texts_.calendarAutres(more));
        }
        p.restore();
    }
}

void MonthGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    for (int i = 0; i < days_.size(); ++i) {
        const QDate day = days_.at(i);
        if (!cellRect(i).contains(pos))
            continue;
        if (quickAddRect(day).contains(pos)) {
            Q_EMIT quickAdd(day);
            return;
        }
        const QList<CalendarOccurrence> list = chips(day);
        for (int c = 0; c < list.size(); ++c) {
            if (chipRectAt(i, c).contains(pos)) {
                Q_EMIT eventActivated(list.at(c));
                return;
            }
        }
        Q_EMIT daySelected(day);
        return;
    }
}
