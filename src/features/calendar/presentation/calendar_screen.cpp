/*
 * Builds the calendar page and keeps it in step with its cubit. Buttons, menus and grids call the
 * cubit, its changed signal runs render(), and render() picks the loading, error or loaded page
 * and passes the state on to the ribbon, the period label and the grids. The widgets are made at
 * the first show, while the first load already starts in the constructor, so render() does nothing
 * until built_ is set. A change of theme or language makes the coloured and worded parts again.
 * Route flags wait in flags_ until the screen stands, and are used once.
 */
#include "features/calendar/presentation/calendar_screen.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/desktop/shell_chrome.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/sideways_band.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_share.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/event_detail_dialog.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/calendar/presentation/new_event_dialog.h"
#include "features/calendar/presentation/time_grid_layout.h"
#include "features/calendar/presentation/time_grid_view.h"
#include "kit/clock.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCalendarScreen, "rezadazed.calendar.screen")

// A ribbon command: a 16 px icon, 6 px, the label in 13 pt and, for a menu, a drop-down icon;
// pressed-looking while `actif`. Labels are children so the face's text can be read by key.
class CalendarRibbonFace : public QToolButton {
public:
    // The labels let the mouse through so that hover and clicks belong to the button. 13 * 0.75 is
    // 9.75 points, which is 13 px at 96 dots per inch.
    CalendarRibbonFace(const QString &key, const QString &icon, bool caret, QWidget *parent)
        : QToolButton(parent), iconName_(icon)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(6);
        icon_ = new QLabel(this);
        icon_->setFixedSize(16, 16);
        row->addWidget(icon_);
        label_ = new QLabel(this);
        QFont font = label_->font();
        font.setPointSizeF(13 * 0.75);
        label_->setFont(font);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label_);
        if (caret) {
            caret_ = new QLabel(this);
            caret_->setFixedSize(16, 16);
            row->addWidget(caret_);
            row->setSpacing(4);
        }
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Comes last because it fills the pixmaps of icon_ and, when there is one, caret_.
        setActive(false);
    }

    QLabel *label() const { return label_; }
    // The key names the label widget for lookups and is applied only when given, so the new text
    // that renderRibbon() sets later keeps the name from the build. The size hint comes from the
    // layout, hence updateGeometry().
    void setLabel(const QString &text, const QString &key = {})
    {
        if (!key.isEmpty())
            label_->setObjectName(key);
        label_->setText(kit::withoutBidiControls(text));
        updateGeometry();
    }
    void setActive(bool active)
    {
        active_ = active;
        // Set before the early return below, so the property follows the state even when the look
        // stays the same.
        setProperty("actif", active);
        const ThemeRoles roles = ThemeRoles::of(palette());
        const QString sheet = active
                                  ? QStringLiteral("QToolButton { background: %1; border: 1px solid %2; "
                                                   "border-radius: 4px; }")
                                        .arg(roles.surfaceContainerHighest.name(), roles.outlineVariant.name())
                                  : QStringLiteral("QToolButton { background: transparent; border: 1px solid "
                                                   "transparent; border-radius: 4px; }");
        // A style sheet set again, even the same one, has the button and its labels polished
        // anew, and each render asks: only a change of look is applied.
        const QString look = sheet + roles.onSurface.name(QColor::HexArgb);
        // The comparison includes the icon colour because the inactive sheet names no theme
        // colour: by the sheet alone, a new theme would leave the old icon in place.
        if (look == look_)
            return;
        look_ = look;
        setStyleSheet(sheet);
        icon_->setPixmap(kit::Icons::icon(iconName_, roles.onSurface, 16).pixmap(16, 16));
        if (caret_)
            caret_->setPixmap(
                kit::Icons::icon(QStringLiteral("arrow_drop_down"), roles.onSurface, 16).pixmap(16, 16));
    }
    bool isActive() const { return active_; }
    // The button has no text or icon of its own, only child labels, so its size must come from
    // their layout.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->sizeHint(); }

private:
    QString iconName_;
    QLabel *icon_ = nullptr;
    QLabel *label_ = nullptr;
    QLabel *caret_ = nullptr;
    bool active_ = false;
    // The sheet and icon colour last applied; empty at first, so the call in the constructor goes
    // through.
    QString look_;
};

// The period label: one line, cut with an ellipsis when the bar is too narrow for it.
class CalendarElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Lets the header bar squeeze the label down to 40 px, where a plain QLabel would insist on
    // its full text.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's painting altogether. text() keeps the whole period, only the drawing is
    // cut.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect room = contentsRect();
        painter.drawText(room, int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

namespace {

// Menu row heights in pixels, passed to calendarMenu(), which takes 8 off for the sheet's
// min-height: 48 becomes 40 and 34 becomes 26.
constexpr int kCalendarMenuItemHeight = 48;
constexpr int kCalendarNewMenuItemHeight = 34;

// The icon is drawn once, in the colours the parent has now, so such a button has to be made again
// for a new theme. The tip doubles as the accessible name, since the button shows no text.
QToolButton *calendarIconButton(const QString &key, const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(kit::Icons::icon(icon, ThemeRoles::of(parent->palette()).onSurface, 16));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// A horizontal line is fixed to 1 px in height, a vertical one to 1 px in width; the other
// direction is left to the layout.
QFrame *calendarDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("QFrame { border: none; background: %1; }")
                            .arg(ThemeRoles::of(parent->palette()).outlineVariant.name()));
    return line;
}

// The menu deletes itself once closed. Callers therefore open it with popup(), build a new one for
// each opening and keep no pointer to it.
QMenu *calendarMenu(QWidget *parent, int itemHeight)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral("QMenu::item { min-height: %1px; padding: 0 16px 0 8px; }").arg(itemHeight - 8));
    return menu;
}

// Without a value for checked the entry is a plain command; true or false makes it checkable,
// ticked or not.
QAction *calendarMenuEntry(QMenu *menu, const QString &key, const QString &icon, const QString &text,
                           std::optional<bool> checked = std::nullopt)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(key);
    if (!icon.isEmpty())
        action->setIcon(kit::Icons::icon(icon, ThemeRoles::of(menu->palette()).onSurface, 16));
    if (checked) {
        action->setCheckable(true);
        action->setChecked(*checked);
    }
    return action;
}

} // namespace

// Words the period for the header: month and year for the month and split views, the full date for
// a day, a range for the weeks. The months come from lists counted from 0, hence the - 1 on each
// month number.
QString calendarPeriodLabel(const CalendarLoaded &loaded, const AppL10n &texts)
{
    const QStringList names = nomsDeMois(texts);
    const QDate day = loaded.selectedDay.date();
    switch (loaded.view) {
    case CalendarView::month:
    case CalendarView::split: {
        const QDate month = loaded.month.date();
        return names.at(month.month() - 1) + QLatin1Char(' ') + QString::number(month.year());
    }
    case CalendarView::day:
        return QString::number(day.day()) + QLatin1Char(' ') + names.at(day.month() - 1) + QLatin1Char(' ')
               + QString::number(day.year());
    case CalendarView::week:
    case CalendarView::workWeek: {
        // Asks the time grid's own rule for the days, so the label names the same range as the
        // columns: seven for a week, five for a work week.
        const QList<QDate> days = TimeGrid::visibleDays(day, loaded.view == CalendarView::week ? 7 : 5);
        const QDate first = days.first();
        const QDate last = days.last();
        // Days 3 to 9 of one month share its name, as in "3–9 March 2025" with English names.
        if (first.month() == last.month() && first.year() == last.year())
            return QString::number(first.day()) + QChar(0x2013) + QString::number(last.day())
                   + QLatin1Char(' ') + names.at(first.month() - 1) + QLatin1Char(' ')
                   + QString::number(first.year());
        const QStringList abbr = abreviationsDeMois(texts);
        // Across months both ends get a short month name but only the last day's year is written:
        // 29 December 2025 to 4 January 2026 reads "29 Dec – 4 Jan 2026".
        return QString::number(first.day()) + QLatin1Char(' ') + abbr.at(first.month() - 1)
               + QStringLiteral(" \u2013 ") + QString::number(last.day()) + QLatin1Char(' ')
               + abbr.at(last.month() - 1) + QLatin1Char(' ') + QString::number(last.year());
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

CalendarViewArea::CalendarViewArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendarViewArea"));
    month_ = new MonthGridView(this);
    time_ = new TimeGridView(this);
    divider_ = calendarDivider(Qt::Vertical, this);
    // Lifts the fixed width that calendarDivider() has just set. place() uses the line both
    // upright and lying, and a fixed width would hold the lying one to 1 px.
    divider_->setMinimumSize(0, 0);
    divider_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Hands the state to the grids in view and then lays them out, as the view may have changed with
// it. reloaded says that a loading state came before this one.
void CalendarViewArea::setState(const CalendarLoaded &loaded, bool reloaded)
{
    // Kept before view_ is overwritten, to see below whether the time grid moves to another place.
    const CalendarView before = view_;
    view_ = loaded.view;
    // Only the grids the view shows take the state: the other one is filled when a view shows
    // it, as the change of view comes with a new state.
    if (view_ == CalendarView::month || view_ == CalendarView::split)
        month_->setState(loaded);
    if (view_ != CalendarView::month) {
        // Day and split both show a single column of hours.
        const int count = view_ == CalendarView::week ? 7 : view_ == CalendarView::workWeek ? 5 : 1;
        time_->setTexts(viewTexts(this));
        time_->setState(loaded, count);
    }
    // The hour area starts again at 07:00 when the time grid takes another place: alone (day
    // and weeks, which keep the position between them), beside the month, or not shown.
    const auto gridPlace = [](CalendarView v) {
        return v == CalendarView::month ? 0 : v == CalendarView::split ? 1 : 2;
    };
    // Going from day to week stays in place 2 and keeps the scroll position; going from month to
    // split moves from 0 to 1 and starts again.
    if (reloaded || gridPlace(before) != gridPlace(view_))
        time_->resetScroll();
    place();
}

// Decides between grids side by side and stacked ones by the width alone, so a resize can switch
// the arrangement.
bool CalendarViewArea::isSplitRow() const
{
    return view_ == CalendarView::split && width() >= kSplitRowFrom;
}

void CalendarViewArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Positions the grids by hand, as this widget has no layout. It must run after each change of
// view_ or of size, which setState() and resizeEvent() see to.
void CalendarViewArea::place()
{
    const QRect all = rect();
    month_->setVisible(view_ == CalendarView::month || view_ == CalendarView::split);
    time_->setVisible(view_ != CalendarView::month);
    divider_->setVisible(view_ == CalendarView::split);
    if (view_ == CalendarView::month) {
        month_->setGeometry(all);
        return;
    }
    if (view_ != CalendarView::split) {
        time_->setGeometry(all);
        return;
    }
    if (isSplitRow()) {
        // The month takes three fifths of what the 1 px line leaves. At 1001 px wide that is 600,
        // the line stands at 600, and the time grid gets 400 px from 601 on.
        const int monthWidth = (all.width() - 1) * 3 / 5;
        month_->setGeometry(0, 0, monthWidth, all.height());
        divider_->setGeometry(monthWidth, 0, 1, all.height());
        time_->setGeometry(monthWidth + 1, 0, all.width() - monthWidth - 1, all.height());
    } else {
        const int monthHeight = (all.height() - 1) * 3 / 5;
        month_->setGeometry(0, 0, all.width(), monthHeight);
        divider_->setGeometry(0, monthHeight, all.width(), 1);
        time_->setGeometry(0, monthHeight + 1, all.width(), all.height() - monthHeight - 1);
    }
}

// ---------------------------------------------------------------------------------------------

CalendarScreen::CalendarScreen(std::shared_ptr<CalendarCubit> cubit, Hooks hooks,
                               std::optional<RouteFlags> flags, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), hooks_(std::move(hooks)), flags_(std::move(flags))
{
    setObjectName(QStringLiteral("calendarScreen"));
    // The parts are filled once the screen stands in the window and can read its catalogue;
    // the frame places the two containers meanwhile.
    topBar_ = new QWidget(this);
    topBar_->setObjectName(QStringLiteral("calendarTopBar"));
    auto *topColumn = new QVBoxLayout(topBar_);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    sidePane_ = new QWidget(this);
    sidePane_->setObjectName(QStringLiteral("calendarSidePane"));
    auto *sideColumn = new QVBoxLayout(sidePane_);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("calendarBody"));
    column->addWidget(body_, 1);
    // Connected before the first load is started, so that none of its state changes is missed.
    connect(cubit_.get(), &kit::CubitBase::changed, this, &CalendarScreen::render);
    // A new theme: the parts that took their colours as they were made are made again.
    new ThemeFollower(this, [this] { restyle(); });
    // The first load starts before anything is shown.
    run(cubit_->load());
}

CalendarScreen::~CalendarScreen()
{
    // Put off to the next turn of the event loop. The context is qApp because this screen no
    // longer exists when the timer fires.
    if (chromeMounted_)
        QTimer::singleShot(0, qApp, [] { unmountShellChrome(); });
    cubit_->close();
}

// Null until the first show has built the view area; the same holds for timeGrid().
MonthGridView *CalendarScreen::monthGrid() const
{
    return viewArea_ ? viewArea_->monthGrid() : nullptr;
}

TimeGridView *CalendarScreen::timeGrid() const
{
    return viewArea_ ? viewArea_->timeGrid() : nullptr;
}

// Starts a task that is not awaited, under this screen's log category. Signal handlers are plain
// functions and cannot wait for a coroutine themselves.
void CalendarScreen::run(QCoro::Task<> task)
{
    kit::startDetached(std::move(task), lcCalendarScreen());
}

// Makes the contents of the top bar, side pane and body; showEvent() calls it once, at the first
// show. The tabs row comes before the ribbon, and the loaded page before the header bar and view
// area, which take it as their parent.
void CalendarScreen::build()
{
    auto *topColumn = static_cast<QVBoxLayout *>(topBar_->layout());
    topColumn->addWidget(buildTabsRow());
    topColumn->addWidget(buildRibbon());
    topColumn->addWidget(calendarDivider(Qt::Horizontal, topBar_));

    sidebar_ = new CalendarSidebar(cubit_.get(), sidePane_);
    sidePane_->layout()->addWidget(sidebar_);

    loadingView_ = new QWidget(body_);
    loadingView_->setObjectName(QStringLiteral("calendarLoading"));
    auto *loadingColumn = new QVBoxLayout(loadingView_);
    auto *progress = new QProgressBar(loadingView_);
    // An empty range turns the bar into a moving busy indicator, as the length of a load is not
    // known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(160, 4);
    loadingColumn->addWidget(progress, 0, Qt::AlignCenter);
    body_->addWidget(loadingView_);

    errorView_ = buildErrorView();
    body_->addWidget(errorView_);

    loadedView_ = new QWidget(body_);
    auto *loadedColumn = new QVBoxLayout(loadedView_);
    loadedColumn->setContentsMargins(0, 0, 0, 0);
    loadedColumn->setSpacing(0);
    auto *reloadBar = new QProgressBar(loadedView_);
    reloadBar->setObjectName(QStringLiteral("calendarReloading"));
    reloadBar->setRange(0, 0);
    reloadBar->setTextVisible(false);
    reloadBar->setFixedHeight(2);
    reloadBar->hide();
    // Has to be set before the event filter is installed below, because eventFilter() uses the
    // pointer without a check.
    reloadBar_ = reloadBar;
    // Over the top edge rather than in the column: showing and hiding it moves nothing, so a
    // reload repaints only what it changes.
    loadedView_->installEventFilter(this);
    loadedColumn->addWidget(buildHeaderBar());
    viewArea_ = new CalendarViewArea(loadedView_);
    loadedColumn->addWidget(viewArea_, 1);
    body_->addWidget(loadedView_);

    // These connections are made once: the view area outlives changes of theme and language,
    // unlike the bars around it.
    auto *month = viewArea_->monthGrid();
    connect(month, &MonthGridView::daySelected, this,
            [this](const QDate &day) { cubit_->selectDay(QDateTime(day, QTime(0, 0))); });
    connect(month, &MonthGridView::quickAdd, this, [this](const QDate &day) {
        run(showNewEventDialog(this, cubit_.get(), QDateTime(day, QTime(0, 0))));
    });
    // Shared by both grids, so that an event opens the same dialog from either of them.
    const auto detail = [this](const CalendarOccurrence &occurrence) {
        run(showEventDetailDialog(this, cubit_.get(), occurrence));
    };
    connect(month, &MonthGridView::eventActivated, this, detail);
    connect(viewArea_->timeGrid(), &TimeGridView::eventActivated, this, detail);
    connect(viewArea_->timeGrid(), &TimeGridView::daySelected, this,
            [this](const QDate &day) { cubit_->selectDay(QDateTime(day, QTime(0, 0))); });
}

// Makes the tabs row with the present texts and colours. build() and retranslate() both call it,
// and it leaves homeBar_ pointing at the new bar.
QWidget *CalendarScreen::buildTabsRow()
{
    const AppL10n texts = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    auto *row = new QWidget(topBar_);
    row->setObjectName(QStringLiteral("calendarTabsRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 0);
    layout->setSpacing(4);
    QToolButton *toggle = calendarIconButton(QStringLiteral("calendarSidebarToggle"),
                                             QStringLiteral("view_sidebar"),
                                             texts.calendarAfficherMasquerVolet(), row);
    connect(toggle, &QToolButton::clicked, this, &CalendarScreen::paneAction);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);

    // Makes one flat tab. The text colour is written into the style sheet, so it stays as it was
    // until the row is made again.
    const auto tab = [&](const QString &key, const QString &text, bool bold) {
        auto *button = new QPushButton(text, row);
        button->setObjectName(key);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        QFont font = button->font();
        if (bold)
            font.setWeight(QFont::DemiBold);
        button->setFont(font);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 10px; color: %1; }")
                                  .arg(roles.onSurface.name()));
        return button;
    };
    // Home: its label above a 3 px bar, coloured while the ribbon shows.
    auto *home = new QWidget(row);
    auto *homeColumn = new QVBoxLayout(home);
    homeColumn->setContentsMargins(0, 0, 0, 0);
    homeColumn->setSpacing(0);
    QPushButton *homeTab = tab(QStringLiteral("calendarTabHome"), texts.ribbonHome(), true);
    homeColumn->addWidget(homeTab);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(10, 0, 10, 0);
    homeBar_ = new QWidget(home);
    homeBar_->setObjectName(QStringLiteral("calendarTabHomeBar"));
    homeBar_->setFixedHeight(3);
    barRow->addWidget(homeBar_);
    homeColumn->addLayout(barRow);
    connect(homeTab, &QPushButton::clicked, this, [this] { setRibbonShown(true); });
    layout->addWidget(home);

    QPushButton *display = tab(QStringLiteral("calendarTabDisplay"), texts.ribbonView(), false);
    display->setToolTip(texts.calendarAfficherMasquerVolet());
    // The display tab does the same as the toggle button at the start of the row: it shows or
    // hides the side pane.
    connect(display, &QPushButton::clicked, this, &CalendarScreen::paneAction);
    layout->addWidget(display, 0, Qt::AlignTop);
    QPushButton *help = tab(QStringLiteral("calendarTabHelp"), texts.ribbonHelp(), false);
    connect(help, &QPushButton::clicked, this, [this] { run(showCalendarHelp(this)); });
    layout->addWidget(help, 0, Qt::AlignTop);
    layout->addStretch(1);
    // Colours the new bar under Home. The ribbon is not made yet at this point, which
    // setRibbonShown() allows for by checking ribbon_.
    setRibbonShown(ribbonShown_);
    return row;
}

// Makes the command groups inside a band that can scroll sideways. The view buttons are appended
// to viewButtons_, so that list must be empty beforehand, and renderRibbon() must follow to give
// the commands their state.
QWidget *CalendarScreen::buildRibbon()
{
    const AppL10n texts = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    auto *content = new QWidget(topBar_);
    content->setObjectName(QStringLiteral("calendarRibbonContent"));
    ribbon_ = new SidewaysBand(content, topBar_);
    ribbon_->setObjectName(QStringLiteral("calendarRibbon"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(8, 4, 8, 2);
    row->setSpacing(0);

    // A group: its controls, its label below, a separator after it.
    const auto group = [&](const QString &label, const QList<QWidget *> &controls) {
        // Each group adds its box and then its separator to the row, so the order of the calls to
        // group() is the order on screen.
        auto *box = new QWidget(content);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(6, 0, 6, 0);
        column->setSpacing(2);
        auto *controlsRow = new QHBoxLayout;
        controlsRow->setSpacing(2);
        for (QWidget *control : controls)
            controlsRow->addWidget(control, 0, Qt::AlignVCenter);
        // A group without controls still gets 40 px, so that its caption stands over some room;
        // the second group relies on it.
        if (controls.isEmpty())
            controlsRow->addSpacing(40);
        column->addLayout(controlsRow, 1);
        auto *caption = new QLabel(kit::withoutBidiControls(label), box);
        caption->setAlignment(Qt::AlignHCenter);
        QFont font = caption->font();
        // Relative to the font in use: a 10 point font gives a caption of 8.5.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        caption->setFont(font);
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, roles.onSurfaceVariant);
        caption->setPalette(p);
        column->addWidget(caption);
        row->addWidget(box);
        QFrame *separator = calendarDivider(Qt::Vertical, content);
        separator->setContentsMargins(0, 6, 0, 6);
        row->addWidget(separator);
    };

    // New: the split button.
    auto *split = new QWidget(content);
    split->setObjectName(QStringLiteral("calendarNewEventButton"));
    auto *splitRow = new QHBoxLayout(split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    splitRow->setSpacing(1);
    // Colours and icons of the two halves are left out here, as they depend on whether a new event
    // is possible; renderRibbon() sets them.
    newEvent_ = new QToolButton(split);
    newEvent_->setObjectName(QStringLiteral("calendarNewEvent"));
    newEvent_->setText(texts.calendarNouvelEvenement());
    newEvent_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newEvent_->setIconSize(QSize(16, 16));
    QFont bold = newEvent_->font();
    bold.setPointSizeF(13 * 0.75);
    bold.setWeight(QFont::DemiBold);
    newEvent_->setFont(bold);
    newEvent_->setCursor(Qt::PointingHandCursor);
    connect(newEvent_, &QToolButton::clicked, this, &CalendarScreen::create);
    newEventCaret_ = new QToolButton(split);
    newEventCaret_->setObjectName(QStringLiteral("calendarNewEventCaret"));
    newEventCaret_->setIconSize(QSize(16, 16));
    newEventCaret_->setAccessibleName(texts.calendarCreerCourrierEvenement());
    newEventCaret_->setToolTip(texts.calendarCreerCourrierEvenement());
    newEventCaret_->setCursor(Qt::PointingHandCursor);
    connect(newEventCaret_, &QToolButton::clicked, this, &CalendarScreen::openNewMenu);
    splitRow->addWidget(newEvent_);
    splitRow->addWidget(newEventCaret_);
    group(texts.calendarNouveau(), {split});

    group(texts.calendarReorganiser(), {});

    QList<QWidget *> filterControls;
    // Each entry holds the view, the widget key, the icon name and the label, in the order in
    // which the buttons stand in the ribbon.
    const QList<std::tuple<CalendarView, QString, QString, QString>> views{
        {CalendarView::day, QStringLiteral("calendarViewDay"), QStringLiteral("view_day"),
         texts.calendarVueJour()},
        {CalendarView::workWeek, QStringLiteral("calendarViewWorkWeek"), QStringLiteral("view_week"),
         texts.calendarVueSemaineTravail()},
        {CalendarView::week, QStringLiteral("calendarViewWeek"), QStringLiteral("date_range"),
         texts.calendarVueSemaine()},
        {CalendarView::month, QStringLiteral("calendarViewMonth"), QStringLiteral("calendar_view_month"),
         texts.calendarVueMois()},
        {CalendarView::split, QStringLiteral("calendarViewSplit"), QStringLiteral("vertical_split"),
         texts.calendarVueFractionne()},
    };
    for (const auto &[view, key, icon, label] : views) {
        auto *button = new CalendarRibbonFace(key, icon, false, content);
        button->setLabel(label);
        // Copied for the lambda, because the list is gone by the time a click comes.
        const CalendarView chosen = view;
        connect(button, &QToolButton::clicked, this, [this, chosen] { cubit_->setView(chosen); });
        viewButtons_.append({view, button});
        filterControls << button;
    }
    filter_ = new CalendarRibbonFace(QStringLiteral("calendarFilter"), QStringLiteral("filter_list"), true,
                                     content);
    filter_->setToolTip(texts.calendarFiltrerStatut());
    filter_->setLabel(texts.calendarFiltrer(), QStringLiteral("calendarFilterLabel"));
    connect(filter_, &QToolButton::clicked, this, &CalendarScreen::openFilterMenu);
    filterControls << filter_;
    group(texts.calendarFiltre(), filterControls);

    auto *shareButton = new CalendarRibbonFace(QStringLiteral("calendarShare"), QStringLiteral("ios_share"),
                                               false, content);
    shareButton->setLabel(texts.calendarShare());
    connect(shareButton, &QToolButton::clicked, this, &CalendarScreen::share);
    group(texts.calendarShare(), {shareButton});

    QToolButton *overflow = calendarIconButton(QStringLiteral("calendarOverflow"),
                                               QStringLiteral("more_horiz"), texts.calendarAutresCommandes(),
                                               content);
    connect(overflow, &QToolButton::clicked, this, &CalendarScreen::openOverflowMenu);
    row->addWidget(overflow, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    QToolButton *collapse = calendarIconButton(QStringLiteral("calendarRibbonCollapse"),
                                               QStringLiteral("keyboard_arrow_up"),
                                               texts.ribbonCollapseModule(), content);
    connect(collapse, &QToolButton::clicked, this, [this] { setRibbonShown(false); });
    row->addWidget(collapse, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // As tall as the groups at any width: a narrow window scrolls the row sideways instead.
    ribbon_->setHeightFollowsContent(true);
    return ribbon_;
}

// Makes the Today button, the two steps and the period label. periodLabel_ then points at the new,
// still empty label, so the caller has to see that a text is set: render() does after the build,
// retranslate() after a change of theme.
QWidget *CalendarScreen::buildHeaderBar()
{
    const AppL10n texts = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    auto *bar = new QWidget(loadedView_);
    bar->setObjectName(QStringLiteral("calendarHeaderBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(0);
    auto *today = new QPushButton(texts.dateToday(), bar);
    today->setObjectName(QStringLiteral("calendarToday"));
    today->setIcon(kit::Icons::icon(QStringLiteral("today"), roles.onSurface, 16));
    today->setIconSize(QSize(16, 16));
    today->setCursor(Qt::PointingHandCursor);
    today->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 4px; "
                                        "padding: 6px 12px; min-height: 0px; background: transparent; }")
                             .arg(roles.onSurface.name(), roles.outlineVariant.name()));
    // load() without a date goes back to today, whatever period is on screen.
    connect(today, &QPushButton::clicked, this, [this] { run(cubit_->load()); });
    today->setFixedHeight(32);
    row->addWidget(today, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    QToolButton *previous = calendarIconButton(QStringLiteral("calendarPrevMonth"),
                                               QStringLiteral("chevron_left"), texts.calendarPrecedent(),
                                               bar);
    // How far a step goes depends on the view at the moment of the click; step() looks it up.
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    row->addWidget(previous);
    QToolButton *next = calendarIconButton(QStringLiteral("calendarNextMonth"),
                                           QStringLiteral("chevron_right"), texts.calendarSuivant(), bar);
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    row->addWidget(next);
    row->addSpacing(10);
    periodLabel_ = new CalendarElidedLabel(bar);
    periodLabel_->setObjectName(QStringLiteral("calendarMonthLabel"));
    periodLabel_->setTextFormat(Qt::PlainText);
    QFont font = periodLabel_->font();
    font.setPointSizeF(20 * 0.75);
    font.setWeight(QFont::DemiBold);
    periodLabel_->setFont(font);
    periodLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    periodLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    periodLabel_->setProperty("elidesText", true);
    row->addWidget(periodLabel_);
    row->addSpacing(4);
    auto *caret = new QLabel(bar);
    caret->setPixmap(
        kit::Icons::icon(QStringLiteral("expand_more"), roles.onSurfaceVariant, 12).pixmap(12, 12));
    row->addWidget(caret);
    row->addStretch(1);
    return bar;
}

// Makes the page shown when a load fails. It stores nothing about the failure: the retry button
// asks the cubit for the failed date when clicked.
QWidget *CalendarScreen::buildErrorView()
{
    const AppL10n texts = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    auto *view = new QWidget(body_);
    view->setObjectName(QStringLiteral("calendarError"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel(view);
    icon->setPixmap(kit::Icons::icon(QStringLiteral("event"), roles.error, 30).pixmap(30, 30));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto *title = new QLabel(texts.calendarIndisponible(), view);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto *detail = new QLabel(texts.calendarServiceSansReponse(), view);
    QFont small = detail->font();
    small.setPointSizeF(12 * 0.75);
    detail->setFont(small);
    QPalette p = detail->palette();
    p.setColor(QPalette::WindowText, roles.onSurfaceVariant);
    detail->setPalette(p);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    QPushButton *retry = appDialogButton(texts.actionRetry(), QStringLiteral("tonal"), view,
                                         QStringLiteral("calendarRetry"));
    // The month that failed, not the current one: a failed "next month" is tried again.
    // The calendars are read again too: one made while the list could not be read shows.
    connect(retry, &QPushButton::clicked, this,
            [this] { run(cubit_->load(cubit_->failedAnchor(), CalendarListRead::again)); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Brings the widgets in line with the cubit's state. The ribbon is updated in every state, then
// one of the three pages is chosen. It can run at any time after the constructor, so it gives up
// while the widgets do not exist; showEvent() calls it once they do.
void CalendarScreen::render()
{
    if (!built_)
        return;
    const CalendarState &state = cubit_->state();
    // Null while loading and after an error; renderRibbon() accepts that.
    const CalendarLoaded *loaded = std::get_if<CalendarLoaded>(&state);
    renderRibbon(loaded);
    if (std::holds_alternative<CalendarLoading>(state)) {
        // Remembered until the next loaded state, which is then passed on as a reload and sends
        // the hour area back to its starting position. A failed load clears it as well.
        wasLoading_ = true;
        // A reload moved from a shown period (Next, Previous, a day of another month) keeps
        // that period and its steps on screen under a thin progress bar, so that quick steps
        // add up; the first load and a retry show the centred indicator.
        if (body_->currentWidget() == loadedView_) {
            // The bar lies outside the layout, so it is given its width here and raised above the
            // header before it shows.
            reloadBar_->setGeometry(0, 0, loadedView_->width(), reloadBar_->height());
            reloadBar_->raise();
            reloadBar_->show();
            return;
        }
        body_->setCurrentWidget(loadingView_);
        return;
    }
    reloadBar_->hide();
    if (std::holds_alternative<CalendarError>(state)) {
        wasLoading_ = false;
        body_->setCurrentWidget(errorView_);
        return;
    }
    // Loading and error have returned above, so loaded is not null here. A further kind of state
    // would need its own branch before this line.
    periodLabel_->setText(calendarPeriodLabel(*loaded, viewTexts(this)));
    viewArea_->setState(*loaded, wasLoading_);
    wasLoading_ = false;
    body_->setCurrentWidget(loadedView_);
}

// Gives the ribbon its look for a state, or for none when loaded is null. It runs at every render,
// so each part skips the costly style sheet when nothing visible has changed.
void CalendarScreen::renderRibbon(const CalendarLoaded *loaded)
{
    const AppL10n texts = viewTexts(this);
    const CalendarView view = loaded ? loaded->view : CalendarView::month;
    for (const auto &[v, button] : viewButtons_)
        button->setActive(v == view);
    const bool filtered = loaded && loaded->statusFilter.has_value();
    filter_->setActive(filtered);
    filter_->setLabel(filtered ? texts.calendarFiltreApplique() : texts.calendarFiltrer());

    // A new event needs a calendar to go into, so the split button is enabled only when the state
    // names a default one.
    const bool enabled = loaded && loaded->defaultCalendarId.has_value();
    const ThemeRoles roles = ThemeRoles::of(palette());
    QColor background = roles.primary;
    QColor foreground = roles.onPrimary;
    if (!enabled) {
        background = roles.onSurface;
        // The disabled look is the text colour at 12 % for the face and 38 % for the label and
        // icons.
        background.setAlphaF(0.12);
        foreground = roles.onSurface;
        foreground.setAlphaF(0.38);
    }
    // HexArgb keeps the transparency of the disabled colours; a plain name() would write them
    // opaque.
    const QString colours = QStringLiteral("background: %1; color: %2; border: none;")
                                .arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb));
    // Done before the comparison below, so the enabled state is right even when the style is left
    // alone.
    newEvent_->setEnabled(enabled);
    newEventCaret_->setEnabled(enabled);
    // Set again, the same sheets would polish the split button anew at every render.
    if (colours == newEventLook_)
        return;
    newEventLook_ = colours;
    newEvent_->setStyleSheet(
        QStringLiteral("QToolButton { %1 padding: 6px 10px; border-top-left-radius: 4px; "
                       "border-bottom-left-radius: 4px; }")
            .arg(colours));
    newEventCaret_->setStyleSheet(
        QStringLiteral("QToolButton { %1 padding: 6px 4px; border-top-right-radius: 4px; "
                       "border-bottom-right-radius: 4px; }")
            .arg(colours));
    newEvent_->setIcon(kit::Icons::icon(QStringLiteral("event"), foreground, 16));
    newEventCaret_->setIcon(kit::Icons::icon(QStringLiteral("arrow_drop_down"), foreground, 16));
}

// Notes the choice first and then applies it to whatever exists. Either pointer may be null, as
// the tabs row calls this while the ribbon is still to be made.
void CalendarScreen::setRibbonShown(bool shown)
{
    ribbonShown_ = shown;
    if (ribbon_)
        ribbon_->setVisible(shown);
    if (homeBar_) {
        // When the ribbon is hidden the bar turns transparent instead of disappearing, so the tabs
        // do not move by its 3 px.
        const QColor bar = shown ? ThemeRoles::of(palette()).primary : QColor(Qt::transparent);
        homeBar_->setStyleSheet(
            QStringLiteral(
                "QWidget { background: %1; border-top-left-radius: 2px; border-top-right-radius: 2px; }")
                .arg(bar.name(QColor::HexArgb)));
        homeBar_->setProperty("barShown", shown);
    }
}

// A narrow window opens the drawer and leaves paneShown_ alone, so the choice made in a wide
// window survives. Both hooks may be empty; without isNarrow the window counts as wide.
void CalendarScreen::paneAction()
{
    if (hooks_.isNarrow && hooks_.isNarrow()) {
        if (hooks_.openDrawer)
            hooks_.openDrawer();
        return;
    }
    paneShown_ = !paneShown_;
    applyPane();
}

void CalendarScreen::applyPane()
{
    const bool narrow = hooks_.isNarrow && hooks_.isNarrow();
    // A narrow window ignores paneShown_: a pane hidden while the window was wide has to be
    // visible again for the drawer.
    sidePane_->setVisible(narrow || paneShown_);
}

// Moves one period back (-1) or forward (1): a month for the month and split views, a week for
// both week views, a day for the day view.
void CalendarScreen::step(int direction)
{
    const CalendarLoaded *loaded = cubit_->loaded();
    // While a load is under way there may be no loaded state; the cubit's own view then lets quick
    // steps go on.
    const CalendarView view = loaded ? loaded->view : cubit_->view();
    switch (view) {
    case CalendarView::month:
    case CalendarView::split:
        run(cubit_->shiftMonth(direction));
        break;
    case CalendarView::week:
    case CalendarView::workWeek:
        // Seven days for the work week too, which keeps the weekday: -1 gives -7.
        run(cubit_->shiftSelectedDay(7 * direction));
        break;
    case CalendarView::day:
        run(cubit_->shiftSelectedDay(direction));
        break;
    }
}

// Opens the dialog on the selected day, or on the present moment when nothing is loaded.
void CalendarScreen::create()
{
    const CalendarLoaded *loaded = cubit_->loaded();
    const QDateTime day = loaded ? loaded->selectedDay : kit::Clock::current()->now();
    run(showNewEventDialog(this, cubit_.get(), day));
}

// Opens the small menu of the split button, with a new mail or a new event. The entries act only
// while the button they came from is still on screen.
void CalendarScreen::openNewMenu()
{
    const AppL10n texts = viewTexts(this);
    QMenu *menu = calendarMenu(this, kCalendarNewMenuItemHeight);
    menu->setObjectName(QStringLiteral("calendarNewMenu"));
    QAction *mail = calendarMenuEntry(menu, QStringLiteral("calendarNewMenu-courrier"),
                                      QStringLiteral("mail"), texts.navMail());
    QAction *event = calendarMenuEntry(menu, QStringLiteral("calendarNewMenu-evenement"),
                                       QStringLiteral("event"), texts.calendarEvent());
    menu->setFixedWidth(200);
    // A change of theme or language remakes the ribbon and deletes this button, possibly while the
    // menu is open. The guarded pointer then turns null and the entries do nothing.
    QPointer<QToolButton> caret = newEventCaret_;
    QPointer<QWidget> split = newEvent_->parentWidget();
    connect(mail, &QAction::triggered, this, [this, caret] {
        if (!caret || !caret->isVisible())
            return;
        // The account is asked for at the click, not when the menu opens. Without an account or a
        // compose hook the entry has no effect.
        const std::optional<QString> account = hooks_.mailAccountId ? hooks_.mailAccountId() : std::nullopt;
        if (account && hooks_.composeMail)
            hooks_.composeMail(*account);
    });
    connect(event, &QAction::triggered, this, [this, caret] {
        if (caret && caret->isVisible())
            create();
    });
    // The menu opens 40 px below the top left corner of the whole split button, not of its caret.
    const QPoint origin = split ? split->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    menu->popup(origin + QPoint(0, 40));
}

// Lists the status filters with the current one ticked. "ALL" exists only in this menu: it stands
// for a state without a filter, both when the tick is chosen and when the entry is picked.
void CalendarScreen::openFilterMenu()
{
    const AppL10n texts = viewTexts(this);
    const CalendarLoaded *loaded = cubit_->loaded();
    const QString current = loaded && loaded->statusFilter ? *loaded->statusFilter : QStringLiteral("ALL");
    QMenu *menu = calendarMenu(this, kCalendarMenuItemHeight);
    menu->setObjectName(QStringLiteral("calendarFilterMenu"));
    const QList<QPair<QString, QString>> items{{QStringLiteral("ALL"), texts.calendarTousEvenements()},
                                               {QStringLiteral("CONFIRMED"), texts.calendarConfirmes()},
                                               {QStringLiteral("TENTATIVE"), texts.calendarProvisoires()}};
    for (const auto &[value, label] : items) {
        QAction *action = calendarMenuEntry(menu, QStringLiteral("calendarFilter-") + value, {}, label,
                                            value == current);
        const QString chosen = value;
        connect(action, &QAction::triggered, this, [this, chosen] {
            // "TENTATIVE" is passed on as it is, while "ALL" becomes an empty optional and removes
            // the filter.
            cubit_->setStatusFilter(chosen == u"ALL" ? std::nullopt : std::optional<QString>(chosen));
        });
    }
    menu->popup(filter_->mapToGlobal(QPoint(0, filter_->height())));
}

// Offers Today, the export and the help. Each entry runs the same action as its button elsewhere
// on the screen.
void CalendarScreen::openOverflowMenu()
{
    const AppL10n texts = viewTexts(this);
    QMenu *menu = calendarMenu(this, kCalendarMenuItemHeight);
    menu->setObjectName(QStringLiteral("calendarOverflowMenu"));
    QAction *today = calendarMenuEntry(menu, QStringLiteral("calendarOverflow-today"),
                                       QStringLiteral("today"), texts.dateToday());
    QAction *exportIcs = calendarMenuEntry(menu, QStringLiteral("calendarOverflow-export"),
                                           QStringLiteral("ios_share"), texts.calendarExporterIcs());
    QAction *help = calendarMenuEntry(menu, QStringLiteral("calendarOverflow-help"),
                                      QStringLiteral("help_outline"), texts.ribbonHelp());
    connect(today, &QAction::triggered, this, [this] { run(cubit_->load()); });
    connect(exportIcs, &QAction::triggered, this, &CalendarScreen::share);
    connect(help, &QAction::triggered, this, [this] { run(showCalendarHelp(this)); });
    // The overflow button has no member of its own, so it is found by its object name; if there is
    // none, the menu opens at the mouse pointer.
    auto *button = findChild<QToolButton *>(QStringLiteral("calendarOverflow"));
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

void CalendarScreen::share()
{
    // The notice says the outcome; the text it returns is for tests.
    run([](QCoro::Task<QString> exporting) -> QCoro::Task<> {
        // The task comes in as a parameter, not as a capture. Parameters are moved into the
        // coroutine and live as long as it does, while captures would die with this temporary
        // lambda at the end of the statement.
        co_await std::move(exporting);
    }(partagerCalendrier(this, cubit_->loaded())));
}

// Keeps the reload bar as wide as the loaded page, which no layout does for it. The event is only
// watched and goes on to the page.
bool CalendarScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == loadedView_ && event->type() == QEvent::Resize)
        reloadBar_->setGeometry(0, 0, loadedView_->width(), reloadBar_->height());
    return QWidget::eventFilter(watched, event);
}

void CalendarScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Before the build there is nothing to reword, and build() will read the new language by
    // itself.
    if (event->type() == QEvent::LanguageChange && built_)
        retranslate();
}

// Answers a new theme. Only the header bar is remade here, and before retranslate(), because that
// one remakes the other bars and writes the period into the new label.
void CalendarScreen::restyle()
{
    if (!built_)
        return;
    auto *column = static_cast<QVBoxLayout *>(loadedView_->layout());
    if (QWidget *old = loadedView_->findChild<QWidget *>(QStringLiteral("calendarHeaderBar"),
                                                         Qt::FindDirectChildrenOnly)) {
        // The place is read before the bar is taken out, so the new one lands where the old one
        // stood, above the view area.
        const int at = column->indexOf(old);
        column->removeWidget(old);
        old->hide();
        old->deleteLater();
        column->insertWidget(at, buildHeaderBar());
    }
    retranslate();
}

// The parts read their texts when they are made: the top bar, the side pane, the header bar
// and the error view are made again in the new language, the grids take theirs at the next
// render. The period on screen, the view, the ribbon and pane states and the loaded month stay.
void CalendarScreen::retranslate()
{
    // Hides a widget at once and deletes it when the event loop is back, since one of its own
    // events may still be running. Hiding keeps old and new from showing together.
    const auto discard = [](QWidget *widget) {
        if (!widget)
            return;
        widget->hide();
        widget->deleteLater();
    };
    QLayout *topColumn = topBar_->layout();
    // takeAt() hands over the layout item, which has to be deleted here; its widget is a separate
    // object and goes through discard().
    while (QLayoutItem *item = topColumn->takeAt(0)) {
        discard(item->widget());
        delete item;
    }
    // Must be emptied before buildRibbon() appends the new buttons, or renderRibbon() would go on
    // using buttons that are about to be deleted.
    viewButtons_.clear();
    // Cleared together with homeBar_, because buildTabsRow() calls setRibbonShown() before the new
    // ribbon exists and would otherwise act on the old one.
    ribbon_ = nullptr;
    // The new split button has no style yet. With the old value kept, renderRibbon() would see the
    // same colours and leave it bare.
    newEventLook_.clear();
    homeBar_ = nullptr;
    static_cast<QVBoxLayout *>(topColumn)->addWidget(buildTabsRow());
    topColumn->addWidget(buildRibbon());
    topColumn->addWidget(calendarDivider(Qt::Horizontal, topBar_));
    // Called a second time for the ribbon itself: a ribbon the person had collapsed must stay
    // hidden after being remade.
    setRibbonShown(ribbonShown_);

    discard(sidebar_);
    sidebar_ = new CalendarSidebar(cubit_.get(), sidePane_);
    sidePane_->layout()->addWidget(sidebar_);

    // Read before the pages are exchanged. The new page is added and selected before the old one
    // is removed, so the stack never falls back to some other page in between.
    const bool showingError = body_->currentWidget() == errorView_;
    QWidget *oldError = errorView_;
    errorView_ = buildErrorView();
    body_->addWidget(errorView_);
    if (showingError)
        body_->setCurrentWidget(errorView_);
    body_->removeWidget(oldError);
    discard(oldError);

    const AppL10n texts = viewTexts(this);
    // A change of language alone keeps the header bar, so its texts are replaced in place.
    if (auto *today = loadedView_->findChild<QPushButton *>(QStringLiteral("calendarToday")))
        today->setText(texts.dateToday());
    for (const auto &[key, tip] : {std::pair{QStringLiteral("calendarPrevMonth"), texts.calendarPrecedent()},
                                   std::pair{QStringLiteral("calendarNextMonth"), texts.calendarSuivant()}}) {
        if (auto *button = loadedView_->findChild<QToolButton *>(key)) {
            button->setToolTip(tip);
            button->setAccessibleName(tip);
        }
    }
    // Passing false marks this as no reload, so the hour area keeps its scroll position.
    if (const CalendarLoaded *loaded = cubit_->loaded()) {
        periodLabel_->setText(calendarPeriodLabel(*loaded, texts));
        viewArea_->setState(*loaded, false);
    }
    // Last, because the new ribbon has neither the active view, the filter label nor the colours
    // of the split button yet.
    renderRibbon(cubit_->loaded());
}

// The first show builds the screen, fills it and leaves the title bar and route flags to the next
// turn of the event loop. Later shows only mount the title bar again and apply flags that have
// come in since.
void CalendarScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (firstShown_) {
        // Back from another module (not a window brought back from the task bar): the title
        // bar owns the window's top edge again, and a route's flags apply once it stands.
        if (event->spontaneous())
            return;
        if (!chromeMounted_) {
            chromeMounted_ = true;
            mountShellChrome();
        }
        if (flags_) {
            QPointer<CalendarScreen> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->applyRouteFlags();
            });
        }
        return;
    }
    firstShown_ = true;
    build();
    // Set only after build() has finished, so that a state change meanwhile cannot make render()
    // touch widgets that are not there yet.
    built_ = true;
    // Catches up with the state the load has reached since the constructor, as the signals until
    // now were passed over.
    render();
    applyPane();
    QPointer<CalendarScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->afterFirstFrame();
    });
}

void CalendarScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Kept hidden behind another module: the page shown now decides about the top edge.
    if (!event->spontaneous() && chromeMounted_) {
        // Cleared at once though the unmounting is put off, so that the destructor does not ask
        // for it a second time and the next show mounts it again.
        chromeMounted_ = false;
        QTimer::singleShot(0, qApp, [] { unmountShellChrome(); });
    }
}

// Stores the flags of a new visit. They are applied here only if the screen is already in sight;
// otherwise the next show does it.
void CalendarScreen::setRouteFlags(const RouteFlags &flags)
{
    // "/calendar" put in place of the flagged location changes nothing on screen.
    if (!flags.vue && !flags.nouveau)
        return;
    flags_ = flags;
    if (firstShown_ && isVisible()) {
        QPointer<CalendarScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->applyRouteFlags();
        });
    }
}

// Reads everything again when the screen is visited anew. With flags waiting it loads today, with
// a period loaded it loads that one, and after an error it loads the date that failed. In a first
// load still under way it starts nothing.
void CalendarScreen::refresh()
{
    // A flagged visit opens on today, as a first visit does; otherwise the period the person
    // left stays on screen while it is read again. The calendars are read again beside it:
    // one may have been made elsewhere meanwhile.
    if (flags_) {
        run(cubit_->load(std::nullopt, CalendarListRead::again));
        return;
    }
    if (const CalendarLoaded *loaded = cubit_->loaded())
        run(cubit_->load(loaded->selectedDay, CalendarListRead::again));
    else if (std::holds_alternative<CalendarError>(cubit_->state()))
        run(cubit_->load(cubit_->failedAnchor(), CalendarListRead::again));
}

void CalendarScreen::afterFirstFrame()
{
    // The screen may have been hidden again before this turn came; the title bar is then left to
    // the next show.
    if (!chromeMounted_ && isVisible()) {
        chromeMounted_ = true;
        mountShellChrome();
    }
    applyRouteFlags();
}

// Carries out the waiting flags. "nouveau" equal to "1" opens the new event dialog and "vue"
// chooses the day or week view; any other value is passed over, and both may come together.
void CalendarScreen::applyRouteFlags()
{
    if (!flags_)
        return;
    const RouteFlags flags = *flags_;
    // Emptied before anything is done, so that a second call already queued finds nothing and no
    // dialog opens twice.
    flags_.reset();
    if (flags.nouveau == u"1") {
        if (hooks_.replaceLocation)
            hooks_.replaceLocation();
        // run() does not wait for the dialog to close, so a view asked for along with it is set
        // behind it.
        run(showNewEventDialog(this, cubit_.get(), kit::Clock::current()->now()));
    }
    std::optional<CalendarView> view;
    if (flags.vue == u"jour")
        view = CalendarView::day;
    else if (flags.vue == u"semaine")
        view = CalendarView::week;
    if (!view)
        return;
    // The location is replaced as soon as its flag is used, before the view changes. The plain
    // location may come back through setRouteFlags(), which ignores it as it carries no flags.
    if (hooks_.replaceLocation)
        hooks_.replaceLocation();
    cubit_->setView(*view);
}
