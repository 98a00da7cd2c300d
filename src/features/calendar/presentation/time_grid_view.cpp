#include "features/calendar/presentation/time_grid_view.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "kit/clock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kDenseHeight = 22;
constexpr int kStripPadTop = 2;

bool isTentative(const CalendarOccurrence &o)
{
    return o.status == QLatin1String("TENTATIVE");
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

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

// One event block: tinted or container background, a thick left edge, a thin outline for a
// tentative event, the title (struck through when cancelled) and, unless dense, the times.
void paintBlock(QPainter &p, const QRect &r, const CalendarOccurrence &o, bool dense, const ThemeRoles &roles,
                const QFont &base)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), 4, 4);
    QColor tint = roles.primary;
    tint.setAlphaF(0.16f);
    p.fillPath(shape, isTentative(o) ? roles.surfaceContainerHighest : tint);
    p.setClipPath(shape);
    QColor edge = roles.primary;
    edge.setAlphaF(0.6f);
    p.fillRect(QRect(r.left(), r.top(), 3, r.height()), edge);
    if (isTentative(o)) {
        QColor line = roles.primary;
        line.setAlphaF(0.5f);
        p.setPen(QPen(line, 1));
        p.drawLine(QPointF(r.left() + 3, r.top() + 0.5), QPointF(r.right() + 0.5, r.top() + 0.5));
        p.drawLine(QPointF(r.right() + 0.5, r.top()), QPointF(r.right() + 0.5, r.bottom() + 1));
        p.drawLine(QPointF(r.left() + 3, r.bottom() + 0.5), QPointF(r.right() + 0.5, r.bottom() + 0.5));
    }
    const QRect content = r.adjusted(3 + 6, 2, -6, -2);
    QFont titleFont = base;
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setStrikeOut(o.isCancelled());
    p.setFont(titleFont);
    p.setPen(roles.onSurface);
    const QFontMetrics fm(titleFont);
    const int lines = dense ? 1 : 2;
    int y = content.top();
    QString rest = o.title;
    for (int i = 0; i < lines && !rest.isEmpty() && y + fm.height() <= content.bottom() + fm.height(); ++i) {
        QString line = rest;
        if (i == lines - 1 || fm.horizontalAdvance(rest) <= content.width()) {
            line = fm.elidedText(rest, Qt::ElideRight, content.width());
            rest.clear();
        } else {
            int cut = rest.size();
            while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > content.width())
                --cut;
            const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
            if (space > 0)
                cut = space + 1;
            line = rest.left(cut);
            rest = rest.mid(cut);
        }
        p.drawText(QRect(content.left(), y, content.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   line);
        y += fm.height();
    }
    if (!dense && !o.allDay) {
        QFont small = base;
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(roles.onSurfaceVariant);
        const QString times = o.startAt.toLocalTime().toString(QStringLiteral("HH:mm"))
                              + QStringLiteral(" – ")
                              + o.endAt.toLocalTime().toString(QStringLiteral("HH:mm"));
        const QFontMetrics sm(small);
        p.drawText(QRect(content.left(), y, content.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(times, Qt::ElideRight, content.width()));
    }
    p.restore();
}

} // namespace

// The header row of days and, below it, the all-day strip.
class TimeGridHead : public QWidget {
public:
    explicit TimeGridHead(TimeGridView *view) : QWidget(view), view_(view)
    {
        setObjectName(QStringLiteral("timeGridHead"));
        setMouseTracking(true);
    }

    int rowHeight() const { return view_->isCompact() ? 6 + 24 + 6 : 6 + 16 + 6 + 24 + 6; }
    int stripHeight() const
    {
        int most = 0;
        for (const auto &list : view_->allDay_)
            most = std::max(most, int(list.size()));
        return most == 0 ? 0 : 1 + kStripPadTop + most * (kDenseHeight + kStripPadTop) + 2;
    }
    QSize sizeHint() const override { return {400, rowHeight() + 1 + stripHeight()}; }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    QRect headRect(int index) const
    {
        const int left = view_->columnLeft(index, width());
        return QRect(left, 0, view_->columnWidth(width()), rowHeight());
    }
    QRect stripRect(int index, int row) const
    {
        const int left = view_->columnLeft(index, width());
        const int top = rowHeight() + 1 + kStripPadTop + row * (kDenseHeight + kStripPadTop);
        return QRect(left + 2, top, view_->columnWidth(width()) - 2 - 6, kDenseHeight);
    }

protected:
    // The header row is taller when the columns leave the compact form: a width change can
    // change the height the header and its strip need.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int wanted = sizeHint().height();
        if (height() != wanted)
            setFixedHeight(wanted);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeRoles roles = ThemeRoles::of(palette());
        const bool compact = view_->isCompact();
        for (int i = 0; i < view_->days_.size(); ++i) {
            const QDate day = view_->days_.at(i);
            const QRect cell = headRect(i);
            int y = cell.top() + 6;
            if (!compact) {
                QFont f = font();
                f.setPixelSize(12);
                p.setFont(f);
                p.setPen(roles.onSurfaceVariant);
                p.drawText(QRect(cell.left(), y, cell.width(), 16), Qt::AlignCenter,
                           weekdayAbbreviation(view_->texts_, day.dayOfWeek()));
                y += 16 + 6;
            }
            QFont number = font();
            number.setPixelSize(13);
            number.setBold(true);
            p.setFont(number);
            const QString text = QString::number(day.day());
            const int boxWidth = std::max(24, QFontMetrics(number).horizontalAdvance(text) + 8);
            const QRect box(cell.center().x() - boxWidth / 2, y, boxWidth, 24);
            if (day == view_->today_) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(roles.primary);
                p.drawRoundedRect(QRectF(box), 12, 12);
                p.setPen(roles.onPrimary);
            } else {
                p.setPen(roles.onSurface);
            }
            p.drawText(box, Qt::AlignCenter, text);
        }
        p.fillRect(QRect(0, rowHeight(), width(), 1), roles.outlineVariant);
        if (stripHeight() == 0)
            return;
        for (int i = 0; i < view_->allDay_.size(); ++i) {
            const auto &list = view_->allDay_.at(i);
            for (int row = 0; row < list.size(); ++row)
                paintBlock(p, stripRect(i, row), list.at(row), true, roles, font());
        }
        p.fillRect(QRect(0, height() - 1, width(), 1), roles.outlineVariant);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        for (int i = 0; i < view_->allDay_.size(); ++i) {
            const auto &list = view_->allDay_.at(i);
            for (int row = 0; row < list.size(); ++row) {
                if (stripRect(i, row).contains(pos)) {
                    Q_EMIT view_->eventActivated(list.at(row));
                    return;
                }
            }
        }
        for (int i = 0; i < view_->days_.size(); ++i) {
            if (headRect(i).contains(pos)) {
                Q_EMIT view_->daySelected(view_->days_.at(i));
                return;
            }
        }
    }

private:
    TimeGridView *view_;
};

// The 24 hours: labels, day columns, hour lines and the timed blocks.
class TimeGridHours : public QWidget {
public:
    explicit TimeGridHours(TimeGridView *view) : QWidget(view), view_(view)
    {
        setObjectName(QStringLiteral("timeGridHours"));
        setFixedHeight(TimeGrid::kDayHeight);
    }

    QRect blockRectAt(int column, const TimeGrid::Block &block) const
    {
        return TimeGrid::blockRect(block, view_->columnWidth(width()))
            .translated(view_->columnLeft(column, width()), 0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setClipRect(event->rect());
        const ThemeRoles roles = ThemeRoles::of(palette());
        QFont label = font();
        label.setPixelSize(11);
        p.setFont(label);
        for (int h = 0; h < 24; ++h) {
            p.setPen(roles.onSurfaceVariant);
            p.drawText(QRect(0, h * TimeGrid::kHourHeight, TimeGrid::kLabelWidth - 8, 16),
                       Qt::AlignRight | Qt::AlignTop, twoDigits(h) + QStringLiteral(":00"));
        }
        const int columnWidth = view_->columnWidth(width());
        for (int i = 0; i < view_->days_.size(); ++i) {
            const int left = view_->columnLeft(i, width());
            if (view_->days_.at(i) == view_->today_) {
                QColor tint = roles.primary;
                tint.setAlphaF(0.03f);
                p.fillRect(QRect(left, 0, columnWidth, height()), tint);
            }
            p.setPen(QPen(roles.outlineVariant, 0.5));
            p.drawLine(QPointF(left + 0.25, 0), QPointF(left + 0.25, height()));
            for (int h = 1; h <= 24; ++h)
                p.drawLine(QPointF(left, h * TimeGrid::kHourHeight - 0.25),
                           QPointF(left + columnWidth, h * TimeGrid::kHourHeight - 0.25));
            for (const TimeGrid::Block &block : view_->blocks_.at(i))
                paintBlock(p, blockRectAt(i, block), block.occurrence, false, roles, font());
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        for (int i = 0; i < view_->days_.size(); ++i) {
            const auto &blocks = view_->blocks_.at(i);
            // Later blocks are drawn over earlier ones: the topmost is found first.
            for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
                if (blockRectAt(i, *it).contains(pos)) {
                    Q_EMIT view_->eventActivated(it->occurrence);
                    return;
                }
            }
        }
    }

private:
    TimeGridView *view_;
};

TimeGridView::TimeGridView(QWidget *parent) : QWidget(parent), texts_(viewTexts(parent))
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
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hours_ = new TimeGridHours(this);
    scroll_->setWidget(hours_);
    column->addWidget(scroll_, 1);
    resetScroll();
}

void TimeGridView::setTexts(const AppL10n &texts)
{
    texts_ = texts;
    head_->update();
}

void TimeGridView::setState(const CalendarLoaded &loaded, int count)
{
    today_ = kit::Clock::current()->now().toLocalTime().date();
    days_ = TimeGrid::visibleDays(loaded.selectedDay.date(), count);
    allDay_.clear();
    blocks_.clear();
    for (const QDate &day : days_) {
        QList<CalendarOccurrence> allDay;
        QList<CalendarOccurrence> timed;
        for (const CalendarOccurrence &o : loaded.forDay(day))
            (o.allDay ? allDay : timed).append(o);
        allDay_.append(allDay);
        blocks_.append(TimeGrid::layoutDay(timed));
    }
    head_->updateGeometry();
    head_->setFixedHeight(head_->sizeHint().height());
    head_->update();
    hours_->update();
}

void TimeGridView::resetScroll()
{
    // The range is known only once laid out; ask again after the layout pass.
    scroll_->verticalScrollBar()->setValue(TimeGrid::kInitialScroll);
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

bool TimeGridView::isCompact() const
{
    if (days_.isEmpty())
        return false;
    return (width() - TimeGrid::kLabelWidth) / double(days_.size()) < TimeGrid::kCompactBelow;
}

int TimeGridView::columnWidth(int totalWidth) const
{
    return days_.isEmpty() ? 0 : (totalWidth - TimeGrid::kLabelWidth) / int(days_.size());
}

int TimeGridView::columnLeft(int index, int totalWidth) const
{
    return TimeGrid::kLabelWidth + index * columnWidth(totalWidth);
}

QRect TimeGridView::headRect(const QDate &day) const
{
    const int index = int(days_.indexOf(day));
    if (index < 0)
        return {};
    return head_->headRect(index).translated(head_->pos());
}

QRect TimeGridView::eventRect(const QString &eventId) const
{
    for (int i = 0; i < days_.size(); ++i) {
        for (int row = 0; row < allDay_.at(i).size(); ++row) {
            if (allDay_.at(i).at(row).eventId == eventId)
                return head_->stripRect(i, row).translated(head_->pos());
        }
        for (const TimeGrid::Block &b : blocks_.at(i)) {
            if (b.occurrence.eventId == eventId) {
                const QRect inHours = hours_->blockRectAt(i, b);
                const QPoint topLeft = hours_->mapTo(this, inHours.topLeft());
                return QRect(topLeft, inHours.size()).intersected(scroll_->geometry());
            }
        }
    }
    return {};
}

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
