/*
 * Shows a month as six weeks of day cells under a painted header of weekday names. setState takes
 * the dates, the occurrences of each day and the selection out of the loaded state, and refresh
 * hands them to the cells; a change of the current day runs refresh again on the stored values.
 * Requests from the cells go out as the view's own signals, except arrow steps, which stepFocus
 * resolves by position. cells_ and days_ share one index, so the two have to stay in the same
 * order.
 */
#include "features/calendar/presentation/month_grid_view.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/calendar_today.h"
#include "features/calendar/presentation/day_grid_focus.h"
#include "features/calendar/presentation/month_day_cell.h"
#include "features/calendar/presentation/month_event_chip.h"

#include <QPainter>

MonthGridView::MonthGridView(QWidget *parent)
    : QWidget(parent), texts_(viewTexts(parent)), today_(new CalendarToday(this))
{
    setObjectName(QStringLiteral("calendarMonthGrid"));
    // Leaves at least 40 by 40 px for a day, or 280 px across the seven columns.
    setMinimumSize(7 * 40, kHeaderHeight + 6 * 40);
    for (int i = 0; i < 42; ++i) {
        auto *cell = new MonthDayCell(this);
        cell->hide();
        connect(cell, &MonthDayCell::selectRequested, this, &MonthGridView::daySelected);
        connect(cell, &MonthDayCell::quickAddRequested, this, &MonthGridView::quickAdd);
        connect(cell, &MonthDayCell::eventRequested, this, &MonthGridView::eventActivated);
        connect(cell, &MonthDayCell::stepFocus, this, [this, cell](int days) { stepFocus(cell, days); });
        cells_.append(cell);
    }
    connect(today_, &CalendarToday::changed, this, &MonthGridView::refresh);
}

void MonthGridView::setState(const CalendarLoaded &loaded)
{
    // Fetched anew with each state, since refresh and the header paint from this copy.
    texts_ = viewTexts(this);
    days_.clear();
    byDay_.clear();
    for (const QDate &day : monthGridDates(loaded.month.date())) {
        // days_ keeps the order of the grid and byDay_ finds a day's events by date; both are
        // refilled together.
        days_.append(day);
        byDay_.insert(day, loaded.forDay(day));
    }
    month_ = loaded.month.date().month();
    selected_ = loaded.selectedDay.date();
    refresh();
}

void MonthGridView::refresh()
{
    const QDate today = today_->date();
    const int stop = dayGridTabStop(days_, selected_, month_);
    for (int i = 0; i < cells_.size(); ++i) {
        MonthDayCell *cell = cells_.at(i);
        if (i >= days_.size()) {
            cell->hide();
            continue;
        }
        // A date missing from byDay_ yields an empty list, and its cell then shows no chips.
        const QDate day = days_.at(i);
        cell->setDay({.date = day,
                      .firstCell = i == 0,
                      .inMonth = day.month() == month_,
                      .today = day == today,
                      .selected = day == selected_,
                      .occurrences = byDay_.value(day)},
                     texts_);
        // A cell that has the focus stays in the Tab chain through a refresh, even when the stop
        // has moved to another day.
        cell->setFocusPolicy(i == stop || cell->hasFocus() ? Qt::StrongFocus : Qt::ClickFocus);
        cell->show();
    }
    place();
    update();
}

QDate MonthGridView::today() const
{
    return today_->date();
}

void MonthGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MonthGridView::place()
{
    // The 1 is the row of pixels under the header where paintEvent draws the separating line.
    const int gridHeight = height() - kHeaderHeight - 1;
    for (int i = 0; i < cells_.size(); ++i) {
        const int column = i % 7;
        const int row = i / 7;
        const int left = column * width() / 7;
        const int right = (column + 1) * width() / 7;
        // Rows share the rounding as columns do: 500 px give edges at 0, 83, 166, 250, 333, 416
        // and 500, so no gap opens between cells.
        const int top = kHeaderHeight + 1 + row * gridHeight / 6;
        const int bottom = kHeaderHeight + 1 + (row + 1) * gridHeight / 6;
        cells_.at(i)->setGeometry(left, top, right - left, bottom - top);
    }
}

void MonthGridView::stepFocus(MonthDayCell *from, int days)
{
    // A step beyond the first or last shown day does nothing: the month does not change and the
    // focus stays.
    const int index = int(cells_.indexOf(from)) + days;
    if (index < 0 || index >= days_.size())
        return;
    passDayGridFocus(from, cells_.at(index));
}

MonthDayCell *MonthGridView::cell(const QDate &day) const
{
    const int index = int(days_.indexOf(day));
    return index < 0 ? nullptr : cells_.at(index);
}

QString MonthGridView::dayLabel(int index) const
{
    // The text comes from the cell because it depends on the cell's width. Before the first
    // setState days_ is empty and the result is an empty string.
    return index >= 0 && index < days_.size() ? cells_.at(index)->label() : QString();
}

QList<CalendarOccurrence> MonthGridView::chips(const QDate &day) const
{
    // The 2 here and in hiddenCount() has to match the chips of a MonthDayCell. mid() copes with
    // shorter lists, and a day not shown gives an empty one.
    return byDay_.value(day).mid(0, 2);
}

int MonthGridView::hiddenCount(const QDate &day) const
{
    return std::max(0, int(byDay_.value(day).size()) - 2);
}

QString MonthGridView::timePrefix(const CalendarOccurrence &occurrence)
{
    return MonthEventChip::timePrefix(occurrence);
}

bool MonthGridView::isTentative(const CalendarOccurrence &occurrence)
{
    return MonthEventChip::isTentative(occurrence);
}

void MonthGridView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    QFont header = font();
    header.setPixelSize(13);
    p.setFont(header);
    // at(c) below needs seven names, one for each column.
    const QStringList names = nomsDeJours(texts_);
    for (int c = 0; c < 7; ++c) {
        const int left = c * width() / 7;
        // The same column edges as in place(), so the header's dividers line up with those of the
        // cells.
        const QRect r(left, 0, (c + 1) * width() / 7 - left, kHeaderHeight);
        p.setPen(roles.onSurfaceVariant);
        // The width for shortening is the column less both insets, 8 + 2: a column of 100 px
        // leaves 90 for the name.
        p.drawText(r.adjusted(8, 2, -2, -4), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(header).elidedText(names.at(c), Qt::ElideRight, r.width() - 10));
        p.setPen(QPen(roles.outlineVariant, 0.5));
        p.drawLine(QPointF(r.right() + 0.75, 0), QPointF(r.right() + 0.75, kHeaderHeight));
    }
    p.fillRect(QRect(0, kHeaderHeight, width(), 1), roles.outlineVariant);
}
