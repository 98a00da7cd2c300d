// Lays its items out in a row that wraps onto new lines when the width runs out, each line
// packed to the left or to the right.
#pragma once

#include <QLayout>
#include <QList>

class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget *parent, int gap, Qt::Alignment packing = Qt::AlignLeft);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    // Puts `to` in the place of `from` (which then belongs to no layout), so that the line is
    // never laid out with neither or both; false when `from` is not in this layout.
    bool replace(QWidget *from, QWidget *to);
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int gap_;
    Qt::Alignment packing_;
};
