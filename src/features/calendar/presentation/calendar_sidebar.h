// The calendar side pane: a mini month to see and pick days and move between months, the
// add-calendar command, and the user's calendars, each shown or hidden by its box.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "l10n/app_l10n.h"

#include <QPointer>
#include <QWidget>

class CalendarCubit;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The six weeks of the shown month, painted in one widget; each day is hit-tested.
class MiniMonthDays : public QWidget {
    Q_OBJECT
public:
    explicit MiniMonthDays(QWidget *parent = nullptr);
    void setState(const CalendarLoaded &loaded, const AppL10n &texts);
    // The cell of a day ("miniDay-Y-M-D"), empty when not shown.
    QRect dayRect(const QDate &day) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void dayClicked(const QDate &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect cellRect(int index) const;

    QList<QDate> days_;
    int month_ = 0;
    QDate selected_;
    QDate today_;
    QStringList initials_;
};

class CalendarSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 232;

    explicit CalendarSidebar(CalendarCubit *cubit, QWidget *parent = nullptr);

    bool isMiniCollapsed() const { return collapsed_; }
    MiniMonthDays *miniDays() const { return days_; }

private:
    void build();
    void render();
    void rebuildCalendarRows(const CalendarLoaded &loaded);

    QPointer<CalendarCubit> cubit_;
    AppL10n texts_;
    bool collapsed_ = false;
    QWidget *content_ = nullptr;
    QToolButton *collapse_ = nullptr;
    QLabel *monthLabel_ = nullptr;
    QToolButton *prev_ = nullptr;
    QToolButton *next_ = nullptr;
    MiniMonthDays *days_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QStringList rowIds_;
};
