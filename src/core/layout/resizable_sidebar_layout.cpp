/*
 * Places a side area, a drag handle and the content side by side, from two widths: the remembered
 * one and the one shown now. Gestures from the handle and the saved layout change the remembered
 * width and the collapsed flag, then go through a settling step that jumps or animates the shown
 * width to its target. Each change of the shown width ends in one placing routine, which sets the
 * geometry of all the children. The end of a drag and a reopening tap also write to the store.
 */
#include "core/layout/resizable_sidebar_layout.h"

#include "core/layout/file_sidebar_layout_store.h"
#include "core/layout/layout_motion.h"
#include "core/layout/resize_handle.h"

#include <QEasingCurve>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// The low bound wins when the bounds cross: clampTo(300, 260, 200) gives 260. std::clamp would be
// undefined there, and a narrow window can produce such bounds.
double clampTo(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

ResizableSidebarLayout::ResizableSidebarLayout(Config config, std::shared_ptr<SidebarLayoutStore> store,
                                               QWidget *parent)
    : QWidget(parent), config_(std::move(config)), store_(std::move(store)), sideArea_(new QWidget(this)),
      handle_(new ResizeHandle(this)), animation_(new QVariantAnimation(this)), width_(config_.initialWidth),
      sideAreaWidth_(config_.initialWidth)
{
    if (!store_)
        store_ = std::make_shared<FileSidebarLayoutStore>(config_.storageKey);
    sideArea_->setObjectName(QStringLiteral("sidebarArea"));
    handle_->onDragStart = [this] { beginDrag(); };
    handle_->onDragUpdate = [this](double dx) { dragBy(dx); };
    handle_->onDragEnd = [this] { endDrag(); };
    handle_->onDragCancel = [this] { cancelDrag(); };
    handle_->onTap = [this] { tapHandle(); };
    animation_->setDuration(kCollapseAnimationMs);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        sideAreaWidth_ = value.toDouble();
        place();
    });
    // Comes last because a store that answers without suspending, as the file store does, runs the
    // whole load inside this constructor: handle, animation and callbacks must already exist.
    // loaded() is then emitted before a caller can connect, so isLoaded() is the way to tell.
    loadSaved();
}

ResizableSidebarLayout::~ResizableSidebarLayout() = default;

void ResizableSidebarLayout::setSide(QWidget *side)
{
    // Detached only if it is still a child here; another layout may have taken it since.
    if (side_ && side_ != side && side_->parentWidget() == sideArea_)
        side_->setParent(nullptr);
    side_ = side;
    if (side_) {
        if (side_->parentWidget() != sideArea_)
            side_->setParent(sideArea_);
        side_->show();
    }
    place();
}

void ResizableSidebarLayout::setContent(QWidget *content)
{
    if (content_ && content_ != content && content_->parentWidget() == this)
        content_->setParent(nullptr);
    content_ = content;
    if (content_) {
        if (content_->parentWidget() != this)
            content_->setParent(this);
        content_->show();
        // A newly parented widget lands on top of its siblings, so the handle is put back above
        // it.
        content_->stackUnder(handle_);
    }
    place();
}

QCoro::Task<> ResizableSidebarLayout::loadSaved()
{
    // The widget can be destroyed while the store is reading; the guard catches that after the
    // wait, and the local copy keeps the store alive until then.
    QPointer<ResizableSidebarLayout> self(this);
    auto store = store_;
    const SidebarLayout saved = co_await store->load();
    if (!self)
        co_return;
    width_ = saved.width;
    collapsed_ = saved.collapsed;
    loaded_ = true;
    handle_->setCollapsed(collapsed_);
    settle(true);
    Q_EMIT loaded();
}

// Writes the remembered width, not the clamped one, so a tap in a narrow window does not lose a
// wider saved value.
void ResizableSidebarLayout::save()
{
    store_->save(SidebarLayout{width_, collapsed_});
}

// With the default limits, a 700 px layout allows 340 (700 - 360), a 1000 px one stops at 480, and
// a 500 px one still gives the side its minimum of 260.
double ResizableSidebarLayout::maxSide() const
{
    return clampTo(width() - config_.minContentWidth, config_.minWidth, config_.maxWidth);
}

// Clamps for display and leaves width_ alone, so a pane squeezed by a small window regains its
// width when the window grows.
double ResizableSidebarLayout::sideWidth() const
{
    return clampTo(width_, config_.minWidth, maxSide());
}

void ResizableSidebarLayout::beginDrag()
{
    dragging_ = true;
    dragStartWidth_ = width_;
    dragStartCollapsed_ = collapsed_;
    animation_->stop();
}

void ResizableSidebarLayout::dragBy(double dx)
{
    if (!collapsed_) {
        const double proposed = width_ + dx;
        // Collapsing leaves width_ as it was, which is the width a later tap reopens to.
        if (config_.collapseBelow > 0 && proposed < config_.collapseBelow)
            collapsed_ = true;
        else
            width_ = clampTo(proposed, config_.minWidth, maxSide());
    } else if (dx > 0) {
        // A drag that reopens the pane starts from the minimum, not from the remembered width:
        // with a minimum of 260, a first step of 5 gives 265.
        collapsed_ = false;
        width_ = clampTo(config_.minWidth + dx, config_.minWidth, maxSide());
    }
    handle_->setCollapsed(collapsed_);
    // During a drag the pane must follow the pointer, so the change is applied without animation.
    settle(!dragging_);
}

void ResizableSidebarLayout::endDrag()
{
    dragging_ = false;
    save();
}

void ResizableSidebarLayout::cancelDrag()
{
    if (!dragging_)
        return;
    dragging_ = false;
    width_ = dragStartWidth_;
    collapsed_ = dragStartCollapsed_;
    handle_->setCollapsed(collapsed_);
    settle(false);
}

void ResizableSidebarLayout::tapHandle()
{
    if (!collapsed_)
        return;
    collapsed_ = false;
    handle_->setCollapsed(false);
    settle(true);
    save();
}

// layoutChanged() goes out once per call, when the target is set; during an animation
// shownSideWidth() is still on its way to it.
void ResizableSidebarLayout::settle(bool animate)
{
    const double target = collapsed_ ? 0.0 : sideWidth();
    animation_->stop();
    if (!animate || dragging_ || layoutAnimationsOff() || !isVisible() || sideAreaWidth_ == target) {
        sideAreaWidth_ = target;
        place();
    } else {
        animation_->setStartValue(sideAreaWidth_);
        animation_->setEndValue(target);
        animation_->start();
    }
    Q_EMIT layoutChanged();
}

void ResizableSidebarLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes the clamp, so the side area follows it at once.
    if (animation_->state() != QAbstractAnimation::Running)
        sideAreaWidth_ = collapsed_ ? 0.0 : sideWidth();
    place();
}

void ResizableSidebarLayout::place()
{
    const int h = height();
    const int area = int(std::lround(sideAreaWidth_));
    sideArea_->setGeometry(0, 0, area, h);
    // Laid out at its full width and anchored left, so collapsing slides it out of sight.
    // A side or content another layout has taken meanwhile is that layout's to place: setting
    // the side first placed the old content, already moved elsewhere, at this one's width.
    if (side_ && side_->parentWidget() == sideArea_)
        side_->setGeometry(0, 0, int(std::lround(sideWidth())), h);
    handle_->setGeometry(area, 0, ResizeHandle::kWidth, h);
    // For a side area of 360 in a 1000 px layout, the handle takes 360 to 367 and the content
    // starts at 368 with 632 px left. The width is floored at 0 for windows too narrow to hold any
    // content.
    const int contentX = area + ResizeHandle::kWidth;
    if (content_ && content_->parentWidget() == this)
        content_->setGeometry(contentX, 0, std::max(0, width() - contentX), h);
}
