// The opened message's categories: one chip per category, in list order, wrapping onto as many
// lines as they take. A message may carry thousands, so the chips are measured once and painted
// (only those in sight) rather than made one widget each; a chip too long for a line gives up
// its end rather than widening the pane.
//
// A chip is reached by its key, "readingCategoryChip_" followed by its category as shown:
// chipRect() says where it stands in the widget, keyAt() which chip a point falls on.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class ReadingCategoryChips : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;

    explicit ReadingCategoryChips(const QList<kit::OutsideText> &categories, QWidget *parent = nullptr);

    static QString keyOf(const QString &shownCategory);
    int count() const { return int(texts_.size()); }
    // The category as its chip shows it, whole (before any cut to the line's width).
    QString text(int index) const { return texts_.value(index); }
    QString key(int index) const { return keyOf(text(index)); }
    // Where the chip stands at the widget's width; null when there is no such chip.
    QRect chipRect(int index) const;
    QRect chipRect(const QString &key) const;
    // The key of the chip under `point`, empty when none is.
    QString keyAt(QPoint point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont chipFont() const;
    // The chips' widths with their padding, measured once per font.
    void measure() const;
    // The chips' places at `width`, kept until the width or the font changes; the height taken.
    int layOut(int width) const;
    int chipHeight() const;

    QStringList texts_;
    mutable QList<int> widths_;
    mutable QList<QRect> rects_;
    mutable int laidOutWidth_ = -1;
    mutable int laidOutHeight_ = 0;
};
