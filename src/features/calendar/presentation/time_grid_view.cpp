/*
 * Shows a run of days as a fixed header above a scrolling 24-hour area. setState sorts the loaded
 * occurrences into lists per day, and refresh turns those lists into placed child widgets; new
 * texts, a change of today and a resize of the hour area call refresh alone. The two helper
 * widgets paint the background and read the view's lists and column measures directly, so header,
 * strip and hours share one column arithmetic. Blocks are pooled and hidden rather than deleted,
 * and clicks leave as the view's own signals.
 */
#include "features/calendar/presentation/time_grid_view.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/calendar_today.h"
#include "features/calendar/presentation/time_grid_block.h"
#include "features/calendar/presentation/time_grid_head_cell.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kDenseHeight = 22;
constexpr int kStripPadTop = 2;

// Takes QDate's numbering, 1 for Monday; Sunday's 7 falls to the default.
QString weekdayAbbreviation(const AppL10n &texts, int weekday)
{
    switch (weekday) {
    case 1:
        return texts.calendarJourAbrLun();
    case 2:
        return texts.calendarJourAbrMar();
    case 3:
        return texts.calendarJourAbrMer();
    case 4:
        return texts.calendarJourAbrJeu();
    case 5:
        return texts.calendarJourAbrVen();
    case 6:
        return texts.calendarJourAbrSam();
    default:
        return texts.calendarJourAbrDim();
    }
}

} // namespace

// The header row of days and, below it, the all-day strip; its children are the day headers
// and the strip's blocks, placed over the hour area's columns.
class TimeGridHead : public QWidget {
public:
    explicit TimeGridHead(TimeGridView *view) : QWidget(view), view_(view)
    {
        setObjectName(QStringLiteral("timeGridHead"));
    }

    int rowHeight() const { return TimeGridHeadCell::heightFor(view_->isCompact()); }
    // The day with the most all-day events sets the height for all columns: two events give 1 + 2
    // + 2 * 24 + 2 = 53. With none it is 0 and the strip vanishes.
    int stripHeight() const
    {
        int most = 0;
        for (const auto &list : view_->allDay_)
            most = std::max(most, int(list.size()));
        return most == 0 ? 0 : 1 + kStripPadTop + most * (kDenseHeight + kStripPadTop) + 2;
    }
    QSize sizeHint() const override { return {400, rowHeight() + 1 + stripHeight()}; }
    // No minimum width, so the header never stops the view from narrowing; the height is fixed by
    // its content.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // The 2 and 6 match kLeftInset and kRightInset, so strip blocks line up with hour blocks of
    // depth 0. In a header that is not compact, row 1 starts at 58 + 1 + 2 + 24 = 85.
    QRect stripRect(int index, int row) const
    {
        const int top = rowHeight() + 1 + kStripPadTop + row * (kDenseHeight + kStripPadTop);
        return QRect(view_->columnLeft(index) + 2, top, std::max(0, view_->columnWidth() - 2 - 6),
                     kDenseHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeRoles roles = ThemeRoles::of(palette());
        p.fillRect(QRect(0, rowHeight(), width(), 1), roles.outlineVariant);
        if (stripHeight() > 0)
            p.fillRect(QRect(0, height() - 1, width(), 1), roles.outlineVariant);
    }

private:
    TimeGridView *view_;
};

// The 24 hours: labels, day columns and hour lines; its children are the timed blocks.
class TimeGridHours : public QWidget {
public:
    explicit TimeGridHours(TimeGridView *view) : QWidget(view), view_(view)
    {
        setObjectName(QStringLiteral("timeGridHours"));
        setFixedHeight(TimeGrid::kDayHeight);
    }

protected:
    // The scroll bar coming or going changes the width the columns share, header included.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        view_->refresh();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setClipRect(event->rect());
        const ThemeRoles roles = ThemeRoles::of(palette());
        QFont label = font();
        label.setPixelSize(11);
        p.setFont(label);
        p.setPen(roles.onSurfaceVariant);
        for (int h = 0; h < 24; ++h)
            p.drawText(QRect(0, h * TimeGrid::kHourHeight, TimeGrid::kLabelWidth - 8, 16),
                       Qt::AlignRight | Qt::AlignTop, two(h) + QStringLiteral(":00"));
        const int columnWidth = view_->columnWidth();
        const QDate today = view_->today_->date();
        for (int i = 0; i < view_->days_.size(); ++i) {
            const int left = view_->columnLeft(i);
            if (view_->days_.at(i) == today) {
                QColor tint = roles.primary;
                tint.setAlphaF(0.03f);
                p.fillRect(QRect(left, 0, columnWidth, height()), tint);
            }
            p.setPen(QPen(roles.outlineVariant, 0.5));
            p.drawLine(QPointF(left + 0.25, 0), QPointF(left + 0.25, height()));
            // Each line sits just above its hour's boundary, which keeps the one for hour 24
            // inside the widget.
            for (int h = 1; h <= 24; ++h)
                p.drawLine(QPointF(left, h * TimeGrid::kHourHeight - 0.25),
                           QPointF(left + columnWidth, h * TimeGrid::kHourHeight - 0.25));
        }
    }

private:
    TimeGridView *view_;
};

TimeGridView::TimeGridView(QWidget *parent)
    : QWidget(parent), texts_(viewTexts(parent)), today_(new CalendarToday(this))
{
    setObjectName(QStringLiteral("timeGridView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    head_ = new TimeGridHead(this);
    column->addWidget(head_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("timeGridScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The hour area takes the viewport's width, while its fixed height makes it scroll.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hours_ = new TimeGridHours(this);
    // The scroll area takes over as parent here, which is why TimeGridHours keeps its own pointer
    // to the view.
    scroll_->setWidget(hours_);
    column->addWidget(scroll_, 1);
    // Seven cells are made once and reused, so days_ must not hold more than seven: headCell
    // indexes this list by a day's position.
    for (int i = 0; i < 7; ++i) {
        auto *cell = new TimeGridHeadCell(head_);
        cell->hide();
        // The day is read at the time of the click, because refresh gives the cell other days.
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { Q_EMIT daySelected(cell->day()); });
        headCells_.append(cell);
    }
    connect(today_, &CalendarToday::changed, this, &TimeGridView::refresh);
    resetScroll();
}

void TimeGridView::setTexts(const AppL10n &texts)
{
    texts_ = texts;
    refresh();
}

// days_, allDay_ and blocks_ are rebuilt together and share their index: entry i is the same day
// in all three.
void TimeGridView::setState(const CalendarLoaded &loaded, int count)
{
    days_ = TimeGrid::visibleDays(loaded.selectedDay.date(), count);
    allDay_.clear();
    blocks_.clear();
    for (const QDate &day : days_) {
        QList<CalendarOccurrence> allDay;
        QList<CalendarOccurrence> timed;
        // Keeps the order forDay gives, on which the cascade depth in layoutDay depends.
        for (const CalendarOccurrence &o : loaded.forDay(day))
            (o.allDay ? allDay : timed).append(o);
        allDay_.append(allDay);
        blocks_.append(TimeGrid::layoutDay(timed));
    }
    refresh();
}

void TimeGridView::refresh()
{
    fillHead();
    fillHours();
    // The hour lines and today's tint are painted by the hour area itself, so moving its blocks is
    // not enough.
    hours_->update();
}

// Hands out the pool's widgets in order and makes one only when they run out. The caller starts
// used at 0 for each pass. dense and parent count only at creation, so a pool must be asked with
// the same pair each time. The click is connected once and looks up the occurrence when it fires.
TimeGridBlock *TimeGridView::takeBlock(QList<TimeGridBlock *> &pool, int &used, bool dense, QWidget *parent)
{
    if (used == pool.size()) {
        auto *block = new TimeGridBlock(dense, parent);
        connect(block, &QAbstractButton::clicked, this,
                [this, block] { Q_EMIT eventActivated(block->occurrence()); });
        pool.append(block);
    }
    return pool.at(used++);
}

void TimeGridView::fillHead()
{
    const bool compact = isCompact();
    const QDate today = today_->date();
    const QStringList months = nomsDeMois(texts_);
    for (int i = 0; i < headCells_.size(); ++i) {
        TimeGridHeadCell *cell = headCells_.at(i);
        if (i >= days_.size()) {
            cell->hide();
            continue;
        }
        const QDate day = days_.at(i);
        const QString weekday = weekdayAbbreviation(texts_, day.dayOfWeek());
        cell->setDay(day, weekday, day == today, compact,
                     weekday + QLatin1Char(' ') + QString::number(day.day()) + QLatin1Char(' ')
                         + months.value(day.month() - 1));
        cell->setGeometry(columnLeft(i), 0, columnWidth(), TimeGridHeadCell::heightFor(compact));
        cell->show();
    }
    int used = 0;
    for (int i = 0; i < allDay_.size(); ++i) {
        for (int row = 0; row < allDay_.at(i).size(); ++row) {
            TimeGridBlock *block = takeBlock(stripBlocks_, used, true, head_);
            block->setOccurrence(allDay_.at(i).at(row));
            block->setGeometry(head_->stripRect(i, row));
            block->show();
        }
    }
    // After five events become three, blocks 3 and 4 are hidden but keep their old occurrence;
    // eventBlock therefore skips hidden ones.
    for (int i = used; i < stripBlocks_.size(); ++i)
        stripBlocks_.at(i)->hide();
    const int wanted = head_->sizeHint().height();
    // Set only on a change, to spare the layout a needless pass.
    if (head_->height() != wanted || head_->minimumHeight() != wanted)
        head_->setFixedHeight(wanted);
    head_->update();
}

void TimeGridView::fillHours()
{
    int used = 0;
    for (int i = 0; i < blocks_.size(); ++i) {
        for (const TimeGrid::Block &b : blocks_.at(i)) {
            TimeGridBlock *block = takeBlock(hourBlocks_, used, false, hours_);
            block->setOccurrence(b.occurrence);
            // blockRect knows only its own column; the shift puts the block in the column of day
            // i.
            block->setGeometry(TimeGrid::blockRect(b, columnWidth()).translated(columnLeft(i), 0));
            // Later blocks lie over earlier ones.
            block->raise();
            block->show();
        }
    }
    for (int i = used; i < hourBlocks_.size(); ++i)
        hourBlocks_.at(i)->hide();
}

void TimeGridView::resetScroll()
{
    // The range is known only once laid out; ask again after the layout pass.
    scroll_->verticalScrollBar()->setValue(TimeGrid::kInitialScroll);
    // With the view as context, the queued call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { scroll_->verticalScrollBar()->setValue(TimeGrid::kInitialScroll); },
        Qt::QueuedConnection);
}

int TimeGridView::scrollOffset() const
{
    return scroll_->verticalScrollBar()->value();
}

bool TimeGridView::hasAllDayStrip() const
{
    return head_->stripHeight() > 0;
}

int TimeGridView::columnsWidth() const
{
    // Measured on the hour area, not on the view, because a visible scroll bar takes some of the
    // width.
    return std::max(0, hours_->width() - TimeGrid::kLabelWidth);
}

bool TimeGridView::isCompact() const
{
    if (days_.isEmpty())
        return false;
    // Seven days need 420 pixels to avoid the compact form; at 419 each has just under 60.
    return columnsWidth() / double(days_.size()) < TimeGrid::kCompactBelow;
}

int TimeGridView::columnWidth() const
{
    // Rounds down, so a few pixels may stay free at the right: 500 over seven days gives 71 each
    // and leaves 3.
    return days_.isEmpty() ? 0 : columnsWidth() / int(days_.size());
}

int TimeGridView::columnLeft(int index) const
{
    return TimeGrid::kLabelWidth + index * columnWidth();
}

TimeGridHeadCell *TimeGridView::headCell(const QDate &day) const
{
    const int index = int(days_.indexOf(day));
    return index < 0 ? nullptr : headCells_.at(index);
}

TimeGridBlock *TimeGridView::eventBlock(const QString &eventId) const
{
    for (const QList<TimeGridBlock *> *pool : {&stripBlocks_, &hourBlocks_}) {
        for (TimeGridBlock *block : *pool) {
            // isHidden rather than isVisible, so a block in use is found even while the view is
            // off screen. For an event on several days the first match wins, the strip before the
            // hours.
            if (!block->isHidden() && block->occurrence().eventId == eventId)
                return block;
        }
    }
    return nullptr;
}

// Looks through timed events only; an all-day event gives nullopt although eventBlock finds it.
std::optional<TimeGrid::Block> TimeGridView::block(const QString &eventId) const
{
    for (const auto &list : blocks_) {
        for (const TimeGrid::Block &b : list) {
            if (b.occurrence.eventId == eventId)
                return b;
        }
    }
    return std::nullopt;
}
