// One day of the side pane's mini month ("miniDay-Y-M-D"): its number, a filled circle for
// today, a ring for the selected day, muted for the neighbouring months. A click or Space
// picks it; the arrow keys ask the month to move the focus.
#pragma once

#include <QAbstractButton>
#include <QDate>

class MiniMonthDay : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;

    explicit MiniMonthDay(QWidget *parent = nullptr);

    // `inMonth`: the day belongs to the shown month; `label`: what assistive technology reads.
    void setDay(const QDate &day, bool inMonth, bool today, bool selected, const QString &label);
    QDate day() const { return day_; }
    bool isToday() const { return today_; }
    bool isSelectedDay() const { return selected_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // An arrow key: move the focus by that many days.
    void stepFocus(int days);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate day_;
    bool inMonth_ = true;
    bool today_ = false;
    bool selected_ = false;
};
