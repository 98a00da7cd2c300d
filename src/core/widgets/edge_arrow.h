// The arrow at the edge of a row that scrolls sideways: shown while something lies beyond that
// edge, pressed to bring it in. Tab skips it, since it repeats what the keys, the wheel and the
// focus already do in the row.
#pragma once

#include <QAbstractButton>

class EdgeArrow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 20;

    // `lowSurface`: drawn on the lowest surface colour (a row of cards over a page) rather than
    // the surface itself.
    EdgeArrow(const QString &icon, const QString &key, QWidget *parent, bool lowSurface = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon_;
    bool lowSurface_;
};
