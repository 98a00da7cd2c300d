// An on/off switch: a rounded track with its knob at the side of the state, then the text.
// It stays a QCheckBox (checked state, toggled and clicked signals, Space, accessibility),
// drawn in the theme's colours instead of the style's check mark; a click anywhere on it
// switches it.
#pragma once

#include <QCheckBox>

class QPainter;

class SwitchBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchBox(QWidget *parent = nullptr);
    explicit SwitchBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr QSize kTrackSize{36, 20};
    // The track and knob in `track`, as the switch paints itself; rows that paint their own
    // switch (a list's delegate) draw it with this.
    static void paintTrack(QPainter *painter, const QRect &track, const QPalette &palette, bool on,
                           bool hovered, bool focused, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QRect trackRect() const;
};
