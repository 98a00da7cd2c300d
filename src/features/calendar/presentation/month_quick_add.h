// A month cell's quick-add ("calendarQuickAdd-Y-M-D"): a filled circle with a plus, announced
// as a button that creates an event on that day.
#pragma once

#include <QAbstractButton>

class MonthQuickAdd : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 20;

    explicit MonthQuickAdd(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
