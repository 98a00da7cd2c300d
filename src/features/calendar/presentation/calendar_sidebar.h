// The calendar side pane: a mini month to see and pick days and move between months, the
// add-calendar command, and the user's calendars, each shown or hidden by its box.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "l10n/app_l10n.h"

#include <QPointer>
#include <QWidget>

class CalendarCubit;
class CalendarListModel;
class CalendarListView;
class MiniMonthDays;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class CalendarSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 232;

    explicit CalendarSidebar(CalendarCubit *cubit, QWidget *parent = nullptr);

    bool isMiniCollapsed() const { return collapsed_; }
    MiniMonthDays *miniDays() const { return days_; }
    CalendarListView *calendarList() const { return list_; }

protected:
    // Hiding the pane (the toggle, the drawer closing, a move between the row and the drawer)
    // ends it: it comes back as a new pane, its mini month open.
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void buildMiniMonth(QVBoxLayout *column);
    void buildAddCommand(QVBoxLayout *column);
    void buildHeading(QVBoxLayout *column);
    void buildCalendars(QVBoxLayout *column);
    void buildShowAll(QVBoxLayout *column);
    void render();

    QPointer<CalendarCubit> cubit_;
    AppL10n texts_;
    bool collapsed_ = false;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QToolButton *collapse_ = nullptr;
    QLabel *monthLabel_ = nullptr;
    QToolButton *prev_ = nullptr;
    QToolButton *next_ = nullptr;
    MiniMonthDays *days_ = nullptr;
    CalendarListModel *calendars_ = nullptr;
    CalendarListView *list_ = nullptr;
};
