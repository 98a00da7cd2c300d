// One entry of the contact editor's section navigation, painted as the layout asks: in the
// side column a row with a marker bar, the section's icon and its label; in the narrow strip
// a chip, boxed while current. A real button: Tab reaches it, Space or Enter picks it.
#pragma once

#include <QAbstractButton>

class ContactSectionEntry : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 220;
    static constexpr int kColumnHeight = 34;
    static constexpr int kChipHeight = 36;

    ContactSectionEntry(const QString &icon, QWidget *parent = nullptr);

    void setChip(bool chip);
    bool isChip() const { return chip_; }
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    // The label as painted: on one line; in the side column on two when one is too short for
    // it; cut with an ellipsis only when even that does not hold it.
    QString shownText() const;
    bool showsWholeText() const { return shownText() == text() || wraps(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QFont labelFont() const;
    // True when the column shows the label whole on two lines.
    bool wraps() const;
    QRect labelRect() const;

    QString icon_;
    bool chip_ = false;
    bool current_ = false;
    bool keyboardFocus_ = false;
};
