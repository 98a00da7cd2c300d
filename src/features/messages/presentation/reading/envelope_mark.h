// The drawn envelope of the reading-pane placeholder, in one colour at three opacities.
#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

class EnvelopeMark : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{132, 96};

    explicit EnvelopeMark(QWidget *parent = nullptr);

    // Body, flap, then lower fold, over the area `size` from its top-left corner.
    static void paint(QPainter &painter, const QSizeF &size, const QColor &color);

    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
