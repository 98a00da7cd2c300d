#include "core/widgets/sideways_band.h"

#include "core/widgets/edge_arrow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStackedWidget>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kSidewaysArrowWidth = EdgeArrow::kWidth;

} // namespace

SidewaysBand::SidewaysBand(QWidget *content, QWidget *parent, const QString &arrowKeys)
    : QWidget(parent), content_(content)
{
    content_->setParent(this);
    content_->installEventFilter(this);
    left_ = new EdgeArrow(QStringLiteral("chevron_left"), arrowKeys + QStringLiteral("ScrollLeft"), this);
    right_ = new EdgeArrow(QStringLiteral("chevron_right"), arrowKeys + QStringLiteral("ScrollRight"), this);
    connect(left_, &QAbstractButton::clicked, this, [this] { stepToControl(-1); });
    connect(right_, &QAbstractButton::clicked, this, [this] { stepToControl(1); });
    // Only a move of the focus inside the program scrolls: a window coming back to the front
    // gives its old focus back (from no widget) and leaves the band where the user put it.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *before, QWidget *now) {
        if (before)
            bringIntoView(now);
    });
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

SidewaysBand::~SidewaysBand()
{
    disconnect(focusWatch_);
}

void SidewaysBand::scrollBy(int dx)
{
    offset_ += dx;
    place();
}

int SidewaysBand::contentWidth() const
{
    // A stack of pages scrolls by the page it shows, not by its widest page.
    return std::max(shownPage()->sizeHint().width(), width());
}

void SidewaysBand::setHeightFollowsContent(bool follows)
{
    followHeight_ = follows;
    place();
}

bool SidewaysBand::overflows() const
{
    return contentWidth() > width();
}

bool SidewaysBand::isInSight(const QWidget *control) const
{
    if (!control || !content_->isAncestorOf(control))
        return false;
    const QRect span(control->mapTo(this, QPoint(0, 0)), control->size());
    if (!rect().contains(span))
        return false;
    for (const QAbstractButton *arrow : {left_, right_})
        if (arrow->isVisible() && arrow->geometry().intersects(span))
            return false;
    // A control whose group the band holds back (not whole in sight) is not shown either.
    const QRegion shown = content_->mask();
    return shown.isEmpty()
           || shown.boundingRect().contains(QRect(control->mapTo(content_, QPoint(0, 0)), control->size()));
}

void SidewaysBand::place()
{
    if (followHeight_) {
        const int wanted = content_->sizeHint().height();
        if (wanted > 0 && wanted != height())
            setFixedHeight(wanted);
    }
    const int full = contentWidth();
    offset_ = std::clamp(offset_, 0, std::max(0, full - width()));
    content_->setGeometry(-offset_, 0, full, height());
    left_->setGeometry(0, 0, left_->width(), height());
    right_->setGeometry(width() - right_->width(), 0, right_->width(), height());
    // An arrow shows while a control lies beyond its edge: the row's own margin past the last
    // control is no reason for one (it would stand over a control that is whole in sight).
    const QList<std::pair<int, int>> spans = controlSpans();
    const auto beyond = [&spans](auto past) {
        return spans.isEmpty() || std::any_of(spans.cbegin(), spans.cend(), past);
    };
    left_->setVisible(offset_ > 0
                      && beyond([this](const std::pair<int, int> &span) { return span.first < offset_; }));
    right_->setVisible(offset_ < full - width() && beyond([this](const std::pair<int, int> &span) {
                           return span.second > offset_ + width();
                       }));
    left_->raise();
    right_->raise();
    showWholeControlsOnly();
}

QWidget *SidewaysBand::shownPage() const
{
    const auto *stack = qobject_cast<QStackedWidget *>(content_);
    return stack && stack->currentWidget() ? stack->currentWidget() : content_;
}

QWidget *SidewaysBand::shownRow() const
{
    // A page that only wraps its row (one laid-out child holding the controls) scrolls by the
    // row's controls: taken as one control wider than the band, the row would never be whole
    // in sight and so never shown.
    QWidget *row = shownPage();
    for (;;) {
        QWidget *only = nullptr;
        int shown = 0;
        for (QWidget *child : row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isHidden() || child->isWindow())
                continue;
            only = child;
            ++shown;
        }
        if (shown != 1 || !only->layout())
            return row;
        row = only;
    }
}

QList<std::pair<int, int>> SidewaysBand::controlSpans() const
{
    QList<std::pair<int, int>> spans;
    for (QWidget *control : shownRow()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->isHidden() || control->isWindow())
            continue;
        const int left = control->mapTo(content_, QPoint(0, 0)).x();
        spans.append({left, left + control->width()});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

void SidewaysBand::stepToControl(int direction)
{
    // A fixed step may stop with a control just under the arrow that appears at the other
    // edge, and the next step jumps past it: such a control would never be seen whole. The
    // arrow instead brings the first control beyond its edge in whole, set beside the other
    // arrow; half the width only when that control is already there (too wide to be seen).
    const int from = offset_ + (left_->isVisible() ? left_->width() : 0);
    const int to = offset_ + width() - (right_->isVisible() ? right_->width() : 0);
    const QList<std::pair<int, int>> spans = controlSpans();
    int target = offset_ + direction * width() / 2;
    if (direction > 0) {
        const auto beyond = std::find_if(spans.cbegin(), spans.cend(),
                                         [to](const std::pair<int, int> &span) { return span.second > to; });
        if (beyond != spans.cend() && beyond->first - kSidewaysArrowWidth > offset_)
            target = beyond->first - kSidewaysArrowWidth;
    } else {
        const auto beyond = std::find_if(spans.crbegin(), spans.crend(),
                                         [from](const std::pair<int, int> &span) {
                                             return span.first < from;
                                         });
        if (beyond != spans.crend() && beyond->second + kSidewaysArrowWidth - width() < offset_)
            target = beyond->second + kSidewaysArrowWidth - width();
    }
    offset_ = target;
    place();
}

void SidewaysBand::showWholeControlsOnly()
{
    if (!left_->isVisible() && !right_->isVisible()) {
        content_->clearMask();
        return;
    }
    // A control is seen whole or not at all: one that an edge or an arrow would cut waits
    // beyond the arrow until a scroll brings it in whole. The controls are the shown page's own.
    const int from = offset_ + (left_->isVisible() ? left_->width() : 0);
    const int to = offset_ + width() - (right_->isVisible() ? right_->width() : 0);
    int first = to;
    int last = from;
    for (const auto &[left, right] : controlSpans()) {
        if (left >= from && right <= to) {
            first = std::min(first, left);
            last = std::max(last, right);
        }
    }
    // Nothing whole in sight: an empty mask would show everything, a point shows nothing.
    content_->setMask(last > first ? QRegion(first, 0, last - first, content_->height())
                                   : QRegion(from, 0, 1, 1));
}

void SidewaysBand::bringIntoView(QWidget *focused)
{
    if (!focused || focused == content_ || !content_->isAncestorOf(focused))
        return;
    // The control's span in the content, kept clear of the arrows at either edge.
    const int left = focused->mapTo(content_, QPoint(0, 0)).x();
    const int right = left + focused->width();
    if (left - kSidewaysArrowWidth < offset_)
        offset_ = left - kSidewaysArrowWidth;
    else if (right + kSidewaysArrowWidth > offset_ + width())
        offset_ = right + kSidewaysArrowWidth - width();
    else
        return;
    place();
}

void SidewaysBand::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SidewaysBand::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (delta.x() == 0 && !uprightWheel_) {
        event->ignore();
        return;
    }
    scrollBy(-(delta.x() != 0 ? delta.x() : delta.y()) / 2);
    event->accept();
}

bool SidewaysBand::eventFilter(QObject *watched, QEvent *event)
{
    // The arrows follow where the controls stand: again once the content is laid out, which
    // a hidden content is only when it shows.
    if (watched == content_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &SidewaysBand::place, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
