// A widget's colour (a selected tile's tint) that moves to a new value over a short time
// instead of at once, repainting its widget on each step. It jumps while the widget is hidden
// and under automated tests, so that what a test reads is the settled colour.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

class ColourFade : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 200;

    explicit ColourFade(QWidget *owner, int durationMs = kDefaultMs);

    // The colour to paint now (mid-way while it moves).
    QColor current() const { return current_; }
    bool isMoving() const;
    // Moves to `target`: a transparent end fades in or out in the other end's own colour,
    // never through black.
    void moveTo(const QColor &target);
    // Takes `target` at once (a theme change).
    void jumpTo(const QColor &target);

private:
    QPointer<QWidget> owner_;
    QColor current_ = QColor(Qt::transparent);
    QVariantAnimation *animation_;
};
