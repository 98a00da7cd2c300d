// One scope of the contacts sidebar (all, favourites, lists, deleted): an icon and a label on
// one line; the selected tile is tinted, and the tint changes over 200 ms (at once under
// automated tests). Announced as a button with its selected state.
#pragma once

#include <QAbstractButton>
#include <QColor>

class ColourFade;

class ContactsScopeTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kFadeMs = 200;
    // The selected tint of the light theme; the dark theme takes its primary container.
    static inline const QColor kLightSelected = QColor(0xCF, 0xE4, 0xFA);

    ContactsScopeTile(const QString &icon, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The background painted now (mid-change while the tint fades).
    QColor background() const;
    // The background a tile in that state takes under `palette`.
    static QColor backgroundFor(bool selected, const QPalette &palette);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {kHeight, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;

    QString icon_;
    bool selected_ = false;
    ColourFade *fade_;
};
