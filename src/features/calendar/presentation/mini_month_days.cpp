/*
 * Shows a month as 42 day buttons under a painted row of weekday initials. setState stores the
 * dates, the selection and the texts, then refresh pushes them into the buttons; when the current
 * day changes, refresh runs alone on the stored values. buttons_ and days_ share one index, by
 * which dayButton and stepFocus find a button and place derives its row and column.
 */
#include "features/calendar/presentation/mini_month_days.h"

#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/calendar_today.h"
#include "features/calendar/presentation/day_grid_focus.h"
#include "features/calendar/presentation/mini_month_day.h"

#include <QPainter>

MiniMonthDays::MiniMonthDays(QWidget *parent) : QWidget(parent), today_(new CalendarToday(this))
{
    setObjectName(QStringLiteral("calendarMiniDays"));
    for (int i = 0; i < 42; ++i) {
        auto *button = new MiniMonthDay(this);
        // The day is read at the click, so the connection stays right when the button is reused
        // for another month.
        connect(button, &QAbstractButton::clicked, this, [this, button] { Q_EMIT dayClicked(button->day()); });
        connect(button, &MiniMonthDay::stepFocus, this, [this, button](int days) { stepFocus(button, days); });
        buttons_.append(button);
    }
    connect(today_, &CalendarToday::changed, this, &MiniMonthDays::refresh);
}

QSize MiniMonthDays::sizeHint() const
{
    // 182 by 174 px: 16 for the initials, a gap of 2 and six rows of 26, the same sums as in
    // place().
    return {7 * 26, kInitialsHeight + 2 + 6 * MiniMonthDay::kHeight};
}

QSize MiniMonthDays::minimumSizeHint() const
{
    return sizeHint();
}

void MiniMonthDays::setState(const CalendarLoaded &loaded, const AppL10n &texts)
{
    days_.clear();
    days_ = monthGridDates(loaded.month.date());
    month_ = loaded.month.date().month();
    selected_ = loaded.selectedDay.date();
    initials_ = initialesDeJours(texts);
    monthNames_ = nomsDeMois(texts);
    refresh();
}

void MiniMonthDays::refresh()
{
    const QDate today = today_->date();
    const int stop = dayGridTabStop(days_, selected_, month_);
    for (int i = 0; i < buttons_.size(); ++i) {
        MiniMonthDay *button = buttons_.at(i);
        // Without dates, as before the first setState, the buttons are all hidden.
        if (i >= days_.size()) {
            button->hide();
            continue;
        }
        const QDate day = days_.at(i);
        const QString label = QString::number(day.day()) + QLatin1Char(' ')
                              + monthNames_.value(day.month() - 1) + QLatin1Char(' ')
                              + QString::number(day.year());
        // Comparing month numbers is enough, since six weeks cannot reach the same month of
        // another year.
        button->setDay(day, day.month() == month_, day == today, day == selected_, label);
        // The focused button keeps StrongFocus even when the stop is elsewhere, so a refresh does
        // not take it out of the Tab chain under the user.
        button->setFocusPolicy(i == stop || button->hasFocus() ? Qt::StrongFocus : Qt::ClickFocus);
        button->show();
    }
    update();
}

MiniMonthDay *MiniMonthDays::dayButton(const QDate &day) const
{
    const int index = int(days_.indexOf(day));
    return index < 0 ? nullptr : buttons_.at(index);
}

void MiniMonthDays::stepFocus(MiniMonthDay *from, int days)
{
    // A step off the grid is dropped: index 38 plus 7 gives 45, past the last of 42 days.
    const int index = int(buttons_.indexOf(from)) + days;
    if (index < 0 || index >= days_.size())
        return;
    passDayGridFocus(from, buttons_.at(index));
}

void MiniMonthDays::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MiniMonthDays::place()
{
    for (int i = 0; i < buttons_.size(); ++i) {
        const int column = i % 7;
        const int row = i / 7;
        // Multiplying before dividing spreads the remainder without gaps: at 185 px the edges fall
        // at 0, 26, 52, 79, 105, 132, 158 and 185.
        const int left = column * width() / 7;
        const int right = (column + 1) * width() / 7;
        buttons_.at(i)->setGeometry(left, kInitialsHeight + 2 + row * MiniMonthDay::kHeight, right - left,
                                    MiniMonthDay::kHeight);
    }
}

void MiniMonthDays::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(roles.onSurfaceVariant);
    for (int c = 0; c < 7 && c < initials_.size(); ++c) {
        const int left = c * width() / 7;
        p.drawText(QRect(left, 0, (c + 1) * width() / 7 - left, kInitialsHeight), Qt::AlignCenter,
                   initials_.at(c));
    }
}
