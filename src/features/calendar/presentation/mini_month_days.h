// The mini month's weekday initials and its six weeks of days, each day a control of its own.
// The days are one stop of the Tab chain (the selected day, else the shown month's 1st); the
// arrow keys move between them.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "l10n/app_l10n.h"

#include <QWidget>

class CalendarToday;
class MiniMonthDay;

class MiniMonthDays : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInitialsHeight = 16;

    explicit MiniMonthDays(QWidget *parent = nullptr);

    void setState(const CalendarLoaded &loaded, const AppL10n &texts);
    // The control of a shown day, null when not shown.
    MiniMonthDay *dayButton(const QDate &day) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dayClicked(const QDate &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void place();
    void stepFocus(MiniMonthDay *from, int days);

    CalendarToday *today_ = nullptr;
    QList<MiniMonthDay *> buttons_;
    QList<QDate> days_;
    int month_ = 0;
    QDate selected_;
    QStringList initials_;
    QStringList monthNames_;
};
