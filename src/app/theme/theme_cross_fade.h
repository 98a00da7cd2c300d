// The theme change as the user sees it: a picture of the window in its old look laid over
// the window, fading out over the standard animation time while the new look shows through.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class QVariantAnimation;

class ThemeCrossFade : public QWidget {
    Q_OBJECT
public:
    // Runs `change` (which switches the look) under a cross-fade over `window`. Without a
    // visible window, with animations off (the program's switch, the platform's, or an
    // automated run) the change simply happens at once.
    static void run(QWidget *window, const std::function<void()> &change);

    // The duration used now: the standard time, or 0 when animations are off.
    static int durationMs();

    // The fade in progress over `window`, if any (for tests and screenshots).
    static ThemeCrossFade *over(const QWidget *window);
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeCrossFade(QWidget *window, QPixmap oldLook, int durationMs);

    QPixmap oldLook_;
    double opacity_ = 1.0;
    QVariantAnimation *animation_;
};
