/*
 * Shows one day of a month grid as a painted cell with child buttons on top, a quick-add and two
 * event chips. State enters through setDay, which stores the day, fills or hides the children,
 * places them and asks for a repaint; painting adds the frame, the label and the count of further
 * events. The cell changes neither the selection nor the focus by itself: it emits requests with
 * its date, a chip's occurrence or a number of days, and its owner acts on them.
 */
#include "features/calendar/presentation/month_day_cell.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/day_grid_focus.h"
#include "features/calendar/presentation/month_event_chip.h"
#include "features/calendar/presentation/month_quick_add.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

MonthDayCell::MonthDayCell(QWidget *parent) : QWidget(parent), texts_(viewTexts(parent))
{
    setFocusPolicy(Qt::ClickFocus);
    quickAdd_ = new MonthQuickAdd(this);
    quickAdd_->hide();
    // Reads day_ at the click, because the same cell shows other dates over time.
    connect(quickAdd_, &QAbstractButton::clicked, this, [this] { Q_EMIT quickAddRequested(day_.date); });
    for (int i = 0; i < 2; ++i) {
        auto *chip = new MonthEventChip(this);
        chip->hide();
        connect(chip, &QAbstractButton::clicked, this,
                [this, chip] { Q_EMIT eventRequested(chip->occurrence()); });
        chips_.append(chip);
    }
}

void MonthDayCell::setDay(Day day, const AppL10n &texts)
{
    // The parameter is moved from here, so everything below has to read day_.
    day_ = std::move(day);
    texts_ = texts;
    const QString key = dayKey(day_.date);
    setObjectName(QStringLiteral("calendarDay-") + key);
    quickAdd_->setObjectName(QStringLiteral("calendarQuickAdd-") + key);
    quickAdd_->setAccessibleName(texts_.calendarCreerEvenementJour());
    quickAdd_->setToolTip(texts_.calendarCreerEvenementJour());
    quickAdd_->setVisible(day_.today || day_.selected);
    // A hidden chip keeps its former occurrence, which is why shownChips() also stops at the
    // number of occurrences.
    for (int i = 0; i < chips_.size(); ++i) {
        MonthEventChip *chip = chips_.at(i);
        if (i < day_.occurrences.size()) {
            chip->setOccurrence(day_.occurrences.at(i));
            chip->show();
        } else {
            chip->hide();
        }
    }
    setAccessibleName(QString::number(day_.date.day()) + QLatin1Char(' ')
                      + nomsDeMois(texts_).value(day_.date.month() - 1) + QLatin1Char(' ')
                      + QString::number(day_.date.year()));
    place();
    update();
}

bool MonthDayCell::isNarrow() const
{
    // Measured inside the padding: a cell of 97 px has 89 inside and is narrow, one of 98 px has
    // 90 and is not.
    return width() - 2 * kPad < kNarrowBelow;
}

QString MonthDayCell::label() const
{
    if (showsMonthLabel() && !isNarrow())
        return monthAndDay(texts_, day_.date);
    return two(day_.date.day());
}

int MonthDayCell::hiddenCount() const
{
    // The 2 has to match the number of chips made in the constructor. Five events give 3; one
    // event gives 0, not -1.
    return std::max(0, int(day_.occurrences.size()) - 2);
}

QList<MonthEventChip *> MonthDayCell::shownChips() const
{
    QList<MonthEventChip *> shown;
    for (int i = 0; i < chips_.size() && i < day_.occurrences.size(); ++i)
        shown.append(chips_.at(i));
    return shown;
}

void MonthDayCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MonthDayCell::place()
{
    const QRect content = rect().adjusted(kPad, kPad, -kPad, -kPad);
    // QRect::right() is the last pixel inside, so the + 1 puts the button flush with the content's
    // right edge.
    quickAdd_->move(content.right() + 1 - MonthQuickAdd::kSize,
                    content.top() + (kLabelHeight - MonthQuickAdd::kSize) / 2);
    for (int i = 0; i < chips_.size(); ++i) {
        // What does not fit in the cell is cut off.
        const QRect chip(content.left(), content.top() + kLabelHeight + 2 + i * (MonthEventChip::kHeight + 2),
                         content.width() - 4, MonthEventChip::kHeight);
        // In a cell 80 px high the content ends at y 75. The second chip would cover 56 to 77 and
        // loses its last 2 px; at 40 px high it ends up with an empty rectangle.
        chips_.at(i)->setGeometry(chip.intersected(content));
    }
}

void MonthDayCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const QRect cell = rect();
    const bool marked = day_.today || day_.selected;
    if (marked) {
        p.setPen(QPen(roles.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so that the whole stroke falls inside the widget.
        p.drawRect(QRectF(cell).adjusted(0.75, 0.75, -0.75, -0.75));
    } else {
        // Only the right and bottom edges are drawn; the cells before and above bring the other
        // two, so lines are not doubled.
        p.setPen(QPen(roles.outlineVariant, 0.5));
        p.drawLine(QPointF(cell.right() + 0.75, cell.top()), QPointF(cell.right() + 0.75, cell.bottom() + 1));
        p.drawLine(QPointF(cell.left(), cell.bottom() + 0.75),
                   QPointF(cell.right() + 1, cell.bottom() + 0.75));
    }
    if (hasFocus()) {
        QPen pen(roles.onSurface, 1);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(cell).adjusted(2.5, 2.5, -2.5, -2.5));
    }
    const QRect content = cell.adjusted(kPad, kPad, -kPad, -kPad);
    // Set after the frames, which lie in the padding: from here on a long label or the count is
    // cut before it reaches them.
    p.setClipRect(content);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(day_.today || showsMonthLabel() ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    const QString text = label();
    // The minimum of 26 equals the label's height, so with the radius of 13 a short label of today
    // sits in a circle and a longer one in a pill.
    const int boxWidth = std::max(26, QFontMetrics(font).horizontalAdvance(text) + 10);
    const QRect box(content.left(), content.top(), boxWidth, kLabelHeight);
    if (day_.today) {
        p.setPen(Qt::NoPen);
        p.setBrush(roles.primary);
        p.drawRoundedRect(QRectF(box), 13, 13);
        p.setPen(roles.onPrimary);
    } else {
        QColor c = roles.onSurface;
        if (!day_.inMonth)
            c.setAlphaF(0.6f);
        p.setPen(c);
    }
    p.drawText(box, Qt::AlignCenter, text);
    if (const int more = hiddenCount()) {
        QFont small = this->font();
        small.setPixelSize(10);
        p.setFont(small);
        p.setPen(roles.onSurfaceVariant);
        // Continues the spacing of place() as a third slot: 4 + 26 + 2 + 2 * 24 = 80. The count
        // therefore starts to show in a cell 85 px high and is whole from 98 px.
        const int top = content.top() + kLabelHeight + 2 + 2 * (MonthEventChip::kHeight + 2);
        p.drawText(QRect(content.left() + 4, top, content.width() - 4, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   texts_.calendarAutres(more));
    }
}

void MonthDayCell::mousePressEvent(QMouseEvent *event)
{
    // Selects on the press, not on the release. A left press on a visible chip or on the quick-add
    // is taken by that button and does not select the day.
    if (event->button() == Qt::LeftButton)
        Q_EMIT selectRequested(day_.date);
    QWidget::mousePressEvent(event);
}

void MonthDayCell::keyPressEvent(QKeyEvent *event)
{
    if (const int days = dayGridStep(event->key())) {
        Q_EMIT stepFocus(days);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT selectRequested(day_.date);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
