// A small indeterminate progress ring: a list or a panel loading, a busy button, an import
// running. Still under automated tests.
#pragma once

#include <QPalette>
#include <QWidget>

class QPainter;
class QTimer;

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    // `role`: the palette colour of the arc (the highlight on a page, the button text on a
    // button that shows it in place of its label).
    ProgressRing(int diameter, qreal stroke, QWidget *parent = nullptr,
                 QPalette::ColorRole role = QPalette::Highlight);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

    // The ring's arc at `phase` degrees, drawn into `box`: the widget and a button's busy icon
    // (BusyIcon) draw the same ring.
    static void paintArc(QPainter &painter, const QRectF &box, const QColor &colour, qreal stroke, int phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    qreal stroke_;
    QPalette::ColorRole role_;
    int phase_ = 0;
    QTimer *timer_;
};
