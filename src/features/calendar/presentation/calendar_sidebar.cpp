#include "features/calendar/presentation/calendar_sidebar.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/add_calendar_dialog.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "kit/clock.h"
#include "kit/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCellHeight = 26;
constexpr int kInitialsHeight = 16;

QToolButton *iconButton(const QString &key, const QString &icon, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIcon(kit::Icons::icon(icon, color, 16));
    button->setIconSize(QSize(16, 16));
    return button;
}

QPushButton *linkButton(const QString &key, const QString &text, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 0; color: %1; }")
            .arg(color.name()));
    return button;
}

} // namespace

MiniMonthDays::MiniMonthDays(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendarMiniDays"));
}

QSize MiniMonthDays::sizeHint() const
{
    return {CalendarSidebar::kWidth - 24, kInitialsHeight + 2 + 6 * kCellHeight};
}

void MiniMonthDays::setState(const CalendarLoaded &loaded, const AppL10n &texts)
{
    days_.clear();
    for (const QDateTime &d : monthGridDays(loaded.month))
        days_.append(d.date());
    month_ = loaded.month.date().month();
    selected_ = loaded.selectedDay.date();
    today_ = kit::Clock::current()->now().toLocalTime().date();
    initials_ = initialesDeJours(texts);
    update();
}

QRect MiniMonthDays::cellRect(int index) const
{
    const int column = index % 7;
    const int row = index / 7;
    const int left = column * width() / 7;
    const int right = (column + 1) * width() / 7;
    return QRect(left, kInitialsHeight + 2 + row * kCellHeight, right - left, kCellHeight);
}

QRect MiniMonthDays::dayRect(const QDate &day) const
{
    const int index = int(days_.indexOf(day));
    return index < 0 ? QRect() : cellRect(index);
}

void MiniMonthDays::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeRoles roles = ThemeRoles::of(palette());
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(roles.onSurfaceVariant);
    for (int c = 0; c < 7 && c < initials_.size(); ++c)
        p.drawText(QRect(c * width() / 7, 0, width() / 7, kInitialsHeight), Qt::AlignCenter, initials_.at(c));
    QFont number = font();
    number.setPixelSize(11);
    p.setFont(number);
    for (int i = 0; i < days_.size(); ++i) {
        const QDate day = days_.at(i);
        const QRect cell = cellRect(i);
        const QRectF circle(cell.center().x() - 11.5, cell.center().y() - 11.5, 23, 23);
        QColor text = roles.onSurface;
        if (day == today_) {
            p.setPen(Qt::NoPen);
            p.setBrush(roles.primary);
            p.drawEllipse(circle);
            text = roles.onPrimary;
        } else {
            if (day == selected_) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(roles.primary, 1.5));
                p.drawEllipse(circle);
            }
            if (day.month() != month_) {
                text = roles.onSurfaceVariant;
                text.setAlphaF(0.5f);
            }
        }
        p.setPen(text);
        p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
    }
}

void MiniMonthDays::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < days_.size(); ++i) {
        if (cellRect(i).contains(event->position().toPoint())) {
            Q_EMIT dayClicked(days_.at(i));
            return;
        }
    }
}

CalendarSidebar::CalendarSidebar(CalendarCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit), texts_(viewTexts(parent))
{
    setObjectName(QStringLiteral("calendarSidebar"));
    setFixedWidth(kWidth);
    build();
    if (cubit_)
        connect(cubit_, &kit::CubitBase::changed, this, &CalendarSidebar::render);
    render();
}

void CalendarSidebar::build()
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    content_ = new QWidget;
    scroll->setWidget(content_);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);

    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    collapse_ = iconButton(QStringLiteral("calendarMiniCollapse"), QStringLiteral("arrow_drop_down"),
                           roles.onSurface, content_);
    monthLabel_ = new QLabel(content_);
    monthLabel_->setObjectName(QStringLiteral("calendarMiniMonthLabel"));
    monthLabel_->setTextFormat(Qt::PlainText);
    QFont bold = monthLabel_->font();
    bold.setWeight(QFont::DemiBold);
    monthLabel_->setFont(bold);
    prev_ = iconButton(QStringLiteral("calendarMiniPrev"), QStringLiteral("arrow_upward"), roles.primary,
                       content_);
    prev_->setToolTip(texts_.calendarMoisPrecedent());
    next_ = iconButton(QStringLiteral("calendarMiniNext"), QStringLiteral("arrow_downward"), roles.primary,
                       content_);
    next_->setToolTip(texts_.calendarMoisSuivant());
    title->addWidget(collapse_);
    title->addSpacing(6);
    title->addWidget(monthLabel_, 1);
    title->addWidget(prev_);
    title->addWidget(next_);
    column->addLayout(title);
    column->addSpacing(4);
    days_ = new MiniMonthDays(content_);
    column->addWidget(days_);
    connect(collapse_, &QToolButton::clicked, this, [this] {
        collapsed_ = !collapsed_;
        render();
    });
    connect(prev_, &QToolButton::clicked, this, [this] {
        if (cubit_)
            cubit_->shiftMonth(-1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (cubit_)
            cubit_->shiftMonth(1);
    });
    connect(days_, &MiniMonthDays::dayClicked, this, [this](const QDate &day) {
        if (cubit_)
            cubit_->selectDay(localMidnight(day));
    });

    column->addSpacing(12);
    auto *line = new QFrame(content_);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("QFrame { border: none; background: %1; }").arg(roles.outlineVariant.name()));
    column->addWidget(line);
    column->addSpacing(10);
    QPushButton *add = linkButton(QStringLiteral("calendarAddCalendar"), texts_.calendarAjouter(),
                                  roles.primary, content_);
    add->setIcon(kit::Icons::icon(QStringLiteral("add_circle_outline"), roles.primary, 18));
    column->addWidget(add);
    connect(add, &QPushButton::clicked, this, [this] {
        if (cubit_)
            showAddCalendarDialog(this, cubit_);
    });
    column->addSpacing(14);
    auto *heading = new QLabel(texts_.calendarMesCalendriers(), content_);
    heading->setObjectName(QStringLiteral("calendarMyCalendars"));
    heading->setFont(bold);
    column->addWidget(heading);
    column->addSpacing(4);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    column->addLayout(rows_);
    column->addSpacing(12);
    QPushButton *all = linkButton(QStringLiteral("calendarShowAll"), texts_.calendarAfficherTout(),
                                  roles.primary, content_);
    column->addWidget(all);
    connect(all, &QPushButton::clicked, this, [this] {
        if (cubit_)
            cubit_->showAllCalendars();
    });
    column->addStretch();
}

void CalendarSidebar::rebuildCalendarRows(const CalendarLoaded &loaded)
{
    QStringList ids;
    for (const CalendarRef &c : loaded.calendars)
        ids << c.id;
    if (ids != rowIds_) {
        while (QLayoutItem *item = rows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const CalendarRef &calendar : loaded.calendars) {
            auto *row = new QPushButton(content_);
            row->setObjectName(QStringLiteral("calendarPick-") + calendar.id);
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            row->setStyleSheet(
                QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 0 2px 26px; }"));
            row->setProperty("calendarName", calendar.name);
            const QString id = calendar.id;
            connect(row, &QPushButton::clicked, this, [this, id] {
                if (cubit_)
                    cubit_->toggleCalendar(id);
            });
            rows_->addWidget(row);
        }
        rowIds_ = ids;
    }
    const ThemeRoles roles = ThemeRoles::of(palette());
    for (int i = 0; i < loaded.calendars.size(); ++i) {
        auto *row = static_cast<QPushButton *>(rows_->itemAt(i)->widget());
        const CalendarRef &calendar = loaded.calendars.at(i);
        const bool shown = loaded.visibleCalendarIds.contains(calendar.id);
        row->setCheckable(true);
        row->setChecked(shown);
        row->setIcon(
            kit::Icons::icon(shown ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                             shown ? roles.primary : roles.onSurfaceVariant, 16));
        const QFontMetrics fm(row->font());
        row->setText(fm.elidedText(calendar.name, Qt::ElideRight, kWidth - 24 - 26 - 16 - 16));
        row->setToolTip(calendar.name);
    }
}

void CalendarSidebar::render()
{
    const CalendarLoaded *loaded = cubit_ ? cubit_->loaded() : nullptr;
    content_->setVisible(loaded != nullptr);
    if (!loaded)
        return;
    const QDate month = loaded->month.date();
    monthLabel_->setText(nomsDeMois(texts_).at(month.month() - 1) + QLatin1Char(' ')
                         + QString::number(month.year()));
    const ThemeRoles roles = ThemeRoles::of(palette());
    collapse_->setIcon(
        kit::Icons::icon(collapsed_ ? QStringLiteral("arrow_right") : QStringLiteral("arrow_drop_down"),
                         roles.onSurface, 16));
    collapse_->setAccessibleName(collapsed_ ? texts_.calendarMiniDeplier() : texts_.calendarMiniReplier());
    collapse_->setToolTip(collapse_->accessibleName());
    days_->setVisible(!collapsed_);
    days_->setState(*loaded, texts_);
    rebuildCalendarRows(*loaded);
}
