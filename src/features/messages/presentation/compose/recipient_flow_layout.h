// A layout that places its items in a row and wraps them onto further lines, items centred
// vertically in their line: the chips of an address field followed by its input.
#pragma once

#include <QLayout>
#include <QList>

class RecipientFlowLayout : public QLayout {
public:
    RecipientFlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~RecipientFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    void insertWidget(int index, QWidget *widget);
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int hSpacing_;
    int vSpacing_;
};
