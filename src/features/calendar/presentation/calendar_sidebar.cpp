/*
 * Builds the side pane once, then refreshes it from the cubit's state. The month arrows, the days,
 * the calendar boxes and the show-all link call the cubit, and its changed signal runs render(),
 * which rewrites the month label, the day grid and the calendar list. Whether the mini month is
 * folded is kept here and not in the cubit, so the code that flips it calls render() itself.
 * build() must come before the first render(), which uses the widgets it makes. Without a loaded
 * state the whole content is hidden.
 */
#include "features/calendar/presentation/calendar_sidebar.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/add_calendar_dialog.h"
#include "features/calendar/presentation/calendar_list_model.h"
#include "features/calendar/presentation/calendar_list_view.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/mini_month_days.h"
#include "kit/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The icon takes its colour when the button is made; the collapse arrow gets a fresh one at each
// render().
QToolButton *iconButton(const QString &key, const QString &icon, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIcon(kit::Icons::icon(icon, color, 16));
    button->setIconSize(QSize(16, 16));
    return button;
}

// Bidirectional control characters are taken out of the text, as they could change the order in
// which it is drawn.
QPushButton *linkButton(const QString &key, const QString &text, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(kit::withoutBidiControls(text), parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 0; color: %1; }")
            .arg(color.name()));
    return button;
}

QLabel *iconLabel(const QString &icon, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(kit::Icons::icon(icon, color, 16).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

// "Add a calendar": its icon, then its text on one line, cut with an ellipsis when the pane
// is narrower than the text; the full text stays the button's own for assistive technology.
class AddCalendarCommand : public QPushButton {
public:
    static constexpr int kIcon = 18;
    static constexpr int kGap = 10;

    AddCalendarCommand(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        setObjectName(QStringLiteral("calendarAddCalendar"));
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setProperty("elidesText", true);
        // With the Ignored policy the layout disregards the hint's width and gives the button what
        // the pane has; a long text is then cut by paintEvent() and does not widen the content.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // A text 100 px wide asks for 18 + 10 + 100 = 128 px. The height is that of the taller of
        // icon and text, plus 4.
        return {kIcon + kGap + textFontMetrics().horizontalAdvance(text()),
                std::max(kIcon, textFontMetrics().height()) + 4};
    }
    // The button may shrink until just the icon is left.
    QSize minimumSizeHint() const override { return {kIcon, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeRoles roles = ThemeRoles::of(palette());
        // The base class's painting is not called, so hover and keyboard focus have to be shown
        // here. Focus has the stronger wash and wins when both apply.
        if (underMouse() || hasFocus()) {
            QColor wash = roles.primary;
            wash.setAlphaF(hasFocus() ? 0.12f : 0.06f);
            p.fillRect(rect(), wash);
        }
        // Centred by height: in a button 22 px high the icon starts at (22 - 18) / 2 = 2.
        const QRect icon(0, (height() - kIcon) / 2, kIcon, kIcon);
        kit::Icons::icon(QStringLiteral("add_circle_outline"), roles.primary, kIcon).paint(&p, icon);
        p.setFont(textFont());
        p.setPen(roles.primary);
        // The width is held at 0 or more: a button 20 px wide would otherwise give 20 - 18 - 10 =
        // -8.
        const QRect area(kIcon + kGap, 0, std::max(0, width() - kIcon - kGap), height());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   textFontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }

private:
    // Measuring and drawing both use this font. If they differed, the size hint and the place of
    // the ellipsis would no longer fit the drawn text.
    QFont textFont() const
    {
        QFont f = font();
        f.setPixelSize(13);
        return f;
    }
    QFontMetrics textFontMetrics() const { return QFontMetrics(textFont()); }
};

} // namespace

CalendarSidebar::CalendarSidebar(CalendarCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit), texts_(viewTexts(parent))
{
    setObjectName(QStringLiteral("calendarSidebar"));
    setFixedWidth(kWidth);
    build();
    // A null cubit is accepted: the pane is still built, but render() keeps its content hidden.
    if (cubit_)
        connect(cubit_, &kit::CubitBase::changed, this, &CalendarSidebar::render);
    // The signal tells of later changes only, so a state that is already loaded has to be drawn
    // now.
    render();
}

void CalendarSidebar::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("calendarSidebarScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the visible area. As the horizontal bar is off, a part that
    // insisted on more width would be cut with no way to scroll to it.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    content_ = new QWidget;
    // The content is made without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(content_);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    buildMiniMonth(column);
    buildAddCommand(column);
    buildHeading(column);
    buildCalendars(column);
    buildShowAll(column);
    // The stretch takes the spare height, so the blocks stay together at the top of a tall pane.
    column->addStretch();
}

void CalendarSidebar::buildMiniMonth(QVBoxLayout *column)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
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
    prev_->setAccessibleName(texts_.calendarMoisPrecedent());
    next_ = iconButton(QStringLiteral("calendarMiniNext"), QStringLiteral("arrow_downward"), roles.primary,
                       content_);
    next_->setToolTip(texts_.calendarMoisSuivant());
    next_->setAccessibleName(texts_.calendarMoisSuivant());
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
    // cubit_ is a QPointer and turns null when the cubit is destroyed. Each handler tests it at
    // the click, so a pane that outlives its cubit does nothing.
    connect(prev_, &QToolButton::clicked, this, [this] {
        if (cubit_)
            cubit_->shiftMonth(-1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (cubit_)
            cubit_->shiftMonth(1);
    });
    // The grid reports a plain date, and the cubit is given that day's local midnight.
    connect(days_, &MiniMonthDays::dayClicked, this, [this](const QDate &day) {
        if (cubit_)
            cubit_->selectDay(localMidnight(day));
    });
}

void CalendarSidebar::buildAddCommand(QVBoxLayout *column)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    column->addSpacing(12);
    auto *line = new QFrame(content_);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("QFrame { border: none; background: %1; }").arg(roles.outlineVariant.name()));
    column->addWidget(line);
    column->addSpacing(10);
    auto *add = new AddCalendarCommand(texts_.calendarAjouter(), content_);
    column->addWidget(add);
    connect(add, &QPushButton::clicked, this, [this] {
        if (cubit_)
            showAddCalendarDialog(this, cubit_);
    });
}

// The arrow and the box in this heading are pictures, not controls: nothing is connected to them,
// and calendars are ticked in the list below.
void CalendarSidebar::buildHeading(QVBoxLayout *column)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    column->addSpacing(14);
    auto *heading = new QWidget(content_);
    heading->setObjectName(QStringLiteral("calendarHeading"));
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(iconLabel(QStringLiteral("arrow_drop_down"), roles.onSurface, heading));
    row->addSpacing(2);
    row->addWidget(iconLabel(QStringLiteral("check_box"), roles.primary, heading));
    row->addSpacing(8);
    auto *label = new QLabel(texts_.calendarMesCalendriers(), heading);
    label->setObjectName(QStringLiteral("calendarMyCalendars"));
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    row->addWidget(label, 1);
    column->addWidget(heading);
}

void CalendarSidebar::buildCalendars(QVBoxLayout *column)
{
    column->addSpacing(4);
    // The model comes first because the view is constructed on it. The pane owns the model, and
    // content_ is given to the view as its parent.
    calendars_ = new CalendarListModel(this);
    list_ = new CalendarListView(calendars_, content_);
    column->addWidget(list_);
    // A tick is a request: the model emits it, the cubit handles it, and render() hands the model
    // the visible ids held in the cubit's state.
    connect(calendars_, &CalendarListModel::toggleRequested, this, [this](const QString &id) {
        if (cubit_)
            cubit_->toggleCalendar(id);
    });
    // The list does not scroll itself: the pane brings a row reached by keyboard into sight.
    connect(list_, &CalendarListView::currentRowMoved, this, [this](const QRect &row) {
        // The row arrives in the list's coordinates, while ensureVisible() expects those of the
        // scrolled content. The margin of one row height around the centre shows the row with half
        // a row to spare on each side: for a 30 px row centred at 300, the range from 270 to 330.
        const QPoint inContent = list_->mapTo(content_, row.center());
        scroll_->ensureVisible(inContent.x(), inContent.y(), 0, row.height());
    });
}

void CalendarSidebar::buildShowAll(QVBoxLayout *column)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    column->addSpacing(12);
    QPushButton *all = linkButton(QStringLiteral("calendarShowAll"), texts_.calendarAfficherTout(),
                                  roles.primary, content_);
    column->addWidget(all);
    connect(all, &QPushButton::clicked, this, [this] {
        if (cubit_)
            cubit_->showAllCalendars();
    });
}

void CalendarSidebar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // the mini month as it was. An open mini month has nothing to reset.
    if (event->spontaneous() || !collapsed_)
        return;
    collapsed_ = false;
    render();
}

void CalendarSidebar::render()
{
    const CalendarLoaded *loaded = cubit_ ? cubit_->loaded() : nullptr;
    content_->setVisible(loaded != nullptr);
    // Everything below reads the loaded state. Until one comes, the hidden widgets keep their last
    // values.
    if (!loaded)
        return;
    const QDate month = loaded->month.date();
    // QDate counts months from 1 and the list from 0, so March 2025 reads index 2. The month must
    // be a valid date: an invalid one has month 0, and at() does not accept the index -1.
    monthLabel_->setText(nomsDeMois(texts_).at(month.month() - 1) + QLatin1Char(' ')
                         + QString::number(month.year()));
    const ThemeRoles roles = ThemeRoles::of(palette());
    collapse_->setIcon(
        kit::Icons::icon(collapsed_ ? QStringLiteral("arrow_right") : QStringLiteral("arrow_drop_down"),
                         roles.onSurface, 16));
    // The name tells what a click will do, not the present state, so it changes together with the
    // arrow.
    collapse_->setAccessibleName(collapsed_ ? texts_.calendarMiniDeplier() : texts_.calendarMiniReplier());
    collapse_->setToolTip(collapse_->accessibleName());
    days_->setVisible(!collapsed_);
    // The grid gets the state even while folded, so it is up to date when it is opened again.
    days_->setState(*loaded, texts_);
    calendars_->setCalendars(loaded->calendars, loaded->visibleCalendarIds);
}
