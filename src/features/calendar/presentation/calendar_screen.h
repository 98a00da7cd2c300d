// The calendar module's page inside the module frame: the tabs row and the ribbon above, the
// side pane, and the body showing the loaded period (month grid, time grid or both) under its
// header bar. It owns the module's state holder and opens the calendar's dialogs.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CalendarCubit;
class MonthGridView;
class QLabel;
class QPushButton;
class SidewaysBand;
class QStackedWidget;
class QToolButton;
class TimeGridView;
class CalendarViewArea;
class CalendarRibbonFace;

class CalendarScreen : public QWidget {
    Q_OBJECT
public:
    // What the frame around the screen offers.
    struct Hooks {
        std::function<bool()> isNarrow = {};
        std::function<void()> openDrawer = {};
        // Puts "/calendar" in place of the current location, without a history entry.
        std::function<void()> replaceLocation = {};
        // The account of the title bar's folder list, absent until it is loaded.
        std::function<std::optional<QString>()> mailAccountId = {};
        // Opens a message of that account in a compose window outside the mail window.
        std::function<void(QString accountId)> composeMail = {};
    };
    // The query of the route the screen was opened with ("vue", "nouveau").
    struct RouteFlags {
        std::optional<QString> vue;
        std::optional<QString> nouveau;
    };

    CalendarScreen(std::shared_ptr<CalendarCubit> cubit, Hooks hooks, std::optional<RouteFlags> flags,
                   QWidget *parent = nullptr);
    ~CalendarScreen() override;

    CalendarCubit *cubit() const { return cubit_.get(); }
    QWidget *topBar() const { return topBar_; }
    // Holds the side pane (CalendarSidebar, made at the first show).
    QWidget *sidePane() const { return sidePane_; }
    CalendarSidebar *sidebar() const { return sidebar_; }
    MonthGridView *monthGrid() const;
    TimeGridView *timeGrid() const;
    bool isRibbonShown() const { return ribbonShown_; }
    bool isPaneShown() const { return paneShown_; }
    // The frame moved the side pane (inline <-> drawer): the pane-shown flag applies again.
    void applyPane();
    // The screen was kept while another module showed and is opened again with this route.
    void setRouteFlags(const RouteFlags &flags);
    // Shown again after another module: the period on screen is read again from the server.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void restyle();
    QWidget *buildTabsRow();
    QWidget *buildRibbon();
    QWidget *buildHeaderBar();
    QWidget *buildErrorView();
    void render();
    void renderRibbon(const CalendarLoaded *loaded);
    void paneAction();
    void setRibbonShown(bool shown);
    void afterFirstFrame();
    void applyRouteFlags();
    void step(int direction);
    void create();
    void openNewMenu();
    void openFilterMenu();
    void openOverflowMenu();
    void share();
    void run(QCoro::Task<> task);

    std::shared_ptr<CalendarCubit> cubit_;
    Hooks hooks_;
    std::optional<RouteFlags> flags_;
    bool ribbonShown_ = true;
    bool paneShown_ = true;
    bool firstShown_ = false;
    bool built_ = false;
    bool chromeMounted_ = false;
    bool wasLoading_ = true;

    QWidget *topBar_ = nullptr;
    QWidget *homeBar_ = nullptr;
    SidewaysBand *ribbon_ = nullptr;
    QToolButton *newEvent_ = nullptr;
    QToolButton *newEventCaret_ = nullptr;
    QString newEventLook_; // the split button's colours as last applied
    QList<QPair<CalendarView, CalendarRibbonFace *>> viewButtons_;
    CalendarRibbonFace *filter_ = nullptr;
    QWidget *sidePane_ = nullptr;
    QPointer<CalendarSidebar> sidebar_;
    QStackedWidget *body_ = nullptr;
    QWidget *loadingView_ = nullptr;
    QWidget *errorView_ = nullptr;
    QWidget *loadedView_ = nullptr;
    QWidget *reloadBar_ = nullptr;
    QLabel *periodLabel_ = nullptr;
    CalendarViewArea *viewArea_ = nullptr;
};

// The body's views placed by the current view: the month grid, the time grid, or both (split:
// side by side from 720 px of width, stacked below, 3 parts to 2).
class CalendarViewArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSplitRowFrom = 720;
    explicit CalendarViewArea(QWidget *parent = nullptr);
    void setState(const CalendarLoaded &loaded, bool reloaded);
    MonthGridView *monthGrid() const { return month_; }
    TimeGridView *timeGrid() const { return time_; }
    // True when the split view stands in a row.
    bool isSplitRow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    CalendarView view_ = CalendarView::month;
    MonthGridView *month_ = nullptr;
    TimeGridView *time_ = nullptr;
    QWidget *divider_ = nullptr;
};

// The texts of the header bar's period label.
QString calendarPeriodLabel(const CalendarLoaded &loaded, const AppL10n &texts);
