// The 8 px strip between a side pane and its content: horizontal drags resize the pane, a
// tap reopens it while collapsed. The whole strip takes the gestures; a centred line shows it.
#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 8;
    static constexpr int kLineAnimationMs = 120;

    explicit ResizeHandle(QWidget *parent = nullptr);

    std::function<void()> onDragStart;
    std::function<void(double dx)> onDragUpdate;
    std::function<void()> onDragEnd;
    // The drag was given up before its release (Escape, the window losing the focus, the
    // handle hidden): what it changed is to be undone.
    std::function<void()> onDragCancel;
    // Only while the pane is collapsed.
    std::function<void()> onTap;

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return collapsed_; }
    bool isHovered() const { return hovered_; }
    // The drawn line's width: 1 at rest, 2 while hovered or collapsed.
    double lineWidth() const { return lineWidth_; }

    QSize sizeHint() const override { return {kWidth, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool emphasised() const { return hovered_ || collapsed_; }
    void animateLine();
    void cancelDrag();

    bool collapsed_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    double pressX_ = 0;
    double lastX_ = 0;
    double lineWidth_ = 1;
    QVariantAnimation *lineAnimation_;
};
