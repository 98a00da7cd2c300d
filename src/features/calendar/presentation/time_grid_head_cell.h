// One day's header in the time grid ("timeGridHead-Y-M-D"): the weekday's abbreviation
// (unless compact) over the day's number, in a filled circle for today. A click, Space or
// Enter selects the day.
#pragma once

#include <QAbstractButton>
#include <QDate>

class TimeGridHeadCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit TimeGridHeadCell(QWidget *parent = nullptr);

    void setDay(const QDate &day, const QString &weekday, bool today, bool compact, const QString &label);
    QDate day() const { return day_; }
    bool isToday() const { return today_; }
    static int heightFor(bool compact) { return compact ? 6 + 24 + 6 : 6 + 16 + 6 + 24 + 6; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate day_;
    QString weekday_;
    bool today_ = false;
    bool compact_ = false;
};
