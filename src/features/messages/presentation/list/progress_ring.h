// A small indeterminate progress ring (the list's loading state, the selection bar's busy
// mark). Still under automated tests.
#pragma once

#include <QWidget>

class QTimer;

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameter, qreal stroke, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    qreal stroke_;
    int phase_ = 0;
    QTimer *timer_;
};
