// A small spinning progress circle.
#pragma once

#include <QWidget>

// The circle turns only while the widget is shown: show and hide events start and stop the
// animation behind the angle.
class QVariantAnimation;

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *spin_;
    int angle_ = 0;
};
