#include "app/shell/mail_focus_regions.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The ring drawn over a region that F6 brought the focus to, so a person moving by keyboard
// sees where the keys now go. It lies above the pane and lets every click through.
class RegionFocusFrame : public QWidget {
public:
    static constexpr int kWidth = 2;

    explicit RegionFocusFrame(QWidget *region) : QWidget(region)
    {
        setObjectName(QStringLiteral("regionFocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), kWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    }
};

} // namespace

MailFocusRegions::MailFocusRegions(QObject *parent) : QObject(parent) {}

QString MailFocusRegions::nameOf(Region region)
{
    switch (region) {
    case folders:
        return QStringLiteral("region-dossiers");
    case list:
        return QStringLiteral("region-liste");
    case reading:
        return QStringLiteral("region-lecture");
    case titleBar:
        return QStringLiteral("region-barre-titre");
    case ribbon:
        return QStringLiteral("region-ruban");
    }
    return {};
}

void MailFocusRegions::bind(Region region, MailFocusRegion *node)
{
    nodes_[region] = node;
}

bool MailFocusRegions::isAttached(Region region) const
{
    const MailFocusRegion *node = nodes_[region];
    if (!node || !node->parentWidget())
        return false;
    return node->isVisibleTo(node->window());
}

std::optional<MailFocusRegions::Region> MailFocusRegions::focusedRegion() const
{
    for (Region region : order()) {
        if (isAttached(region) && nodes_[region]->holdsFocus())
            return region;
    }
    return std::nullopt;
}

void MailFocusRegions::cycle(bool backward)
{
    std::vector<Region> attached;
    for (Region region : order()) {
        if (isAttached(region))
            attached.push_back(region);
    }
    if (attached.empty())
        return;
    const int n = int(attached.size());
    int next;
    const auto focused = focusedRegion();
    if (!focused) {
        const auto inBody = [&attached](int i) { return attached[i] != titleBar && attached[i] != ribbon; };
        next = backward ? n - 1 : 0;
        for (int i = 0; i < n; ++i) {
            const int at = backward ? n - 1 - i : i;
            if (inBody(at)) {
                next = at;
                break;
            }
        }
    } else {
        const int i = int(std::find(attached.begin(), attached.end(), *focused) - attached.begin());
        next = backward ? (i + n - 1) % n : (i + 1) % n;
    }
    nodes_[attached[next]]->focusRegion();
}

MailFocusRegion::MailFocusRegion(MailFocusRegions *regions, MailFocusRegions::Region region, QWidget *parent)
    : QWidget(parent), region_(region)
{
    setObjectName(MailFocusRegions::nameOf(region));
    // It may hold the focus itself when its pane has no focusable control, but Tab skips it.
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (regions)
        regions->bind(region, this);
    frame_ = new RegionFocusFrame(this);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget *, QWidget *now) { noteFocus(now); });
}

MailFocusRegion::~MailFocusRegion()
{
    // The widget part still lives on after this: it moves the focus away from a child being
    // deleted, and the application announces that change while this region is already gone.
    QObject::disconnect(focusWatch_);
}

void MailFocusRegion::setPane(QWidget *pane)
{
    if (pane_ == pane)
        return;
    if (pane_ && pane_->parentWidget() == this) {
        layout()->removeWidget(pane_);
        pane_->setParent(nullptr);
    }
    pane_ = pane;
    if (pane_) {
        layout()->addWidget(pane_);
        pane_->show();
    }
    frame_->raise();
}

bool MailFocusRegion::holdsFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void MailFocusRegion::noteFocus(QWidget *now)
{
    if (now && now != this && isAncestorOf(now))
        lastFocused_ = now;
    // The frame marks a region reached by the keyboard; it goes when the focus leaves for
    // another control (not when the window only loses the focus for a while).
    const bool inside = now && (now == this || isAncestorOf(now));
    if (now && !inside)
        framed_ = false;
    showFocusFrame(framed_ && inside);
}

void MailFocusRegion::showFocusFrame(bool shown)
{
    if (shown) {
        frame_->setGeometry(rect());
        frame_->raise();
    }
    frame_->setVisible(shown);
}

bool MailFocusRegion::showsFocusFrame() const
{
    return frame_->isVisible();
}

void MailFocusRegion::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    frame_->setGeometry(rect());
}

void MailFocusRegion::focusRegion()
{
    framed_ = true;
    // The focus may already be inside: no change of focus tells the frame to show.
    const auto frameIfInside = qScopeGuard([this] { showFocusFrame(holdsFocus()); });
    if (lastFocused_ && isAncestorOf(lastFocused_) && lastFocused_->isVisibleTo(this)
        && lastFocused_->isEnabled() && lastFocused_->focusPolicy() != Qt::NoFocus) {
        lastFocused_->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    setFocus(Qt::ShortcutFocusReason);
}

MailFocusRegionCycler::MailFocusRegionCycler(MailFocusRegions *regions, QWidget *parent)
    : QWidget(parent), regions_(regions)
{
    setObjectName(QStringLiteral("mailFocusRegionCycler"));
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bindKeys(this);
}

void MailFocusRegionCycler::bindKeys(QWidget *over)
{
    auto bindKey = [this, over](const QKeySequence &keys, bool backward) {
        auto *shortcut = new QShortcut(keys, over);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, [this, backward] {
            if (regions_)
                regions_->cycle(backward);
        });
    };
    bindKey(QKeySequence(Qt::Key_F6), false);
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_F6), false);
    bindKey(QKeySequence(Qt::SHIFT | Qt::Key_F6), true);
}

void MailFocusRegionCycler::setContent(QWidget *content)
{
    layout()->addWidget(content);
}

void MailFocusRegionCycler::alsoCover(QWidget *part)
{
    bindKeys(part);
}

void MailFocusRegionCycler::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window shown again by the system keeps the control it had.
    if (event->spontaneous())
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (!focusedOnce_) {
        focusedOnce_ = true;
        if (!focus || !isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
        return;
    }
    // Back from another module, the focus waits on no control or on the view around the pages:
    // it comes here, so that the keys work again before any region holds it.
    if (!focus || focus->isAncestorOf(this))
        setFocus(Qt::OtherFocusReason);
}
