/*
 * Takes notices and splits them by staysBeside(): plain ones wait in a queue and show one at a
 * time in the host's own bar, the others get a separate bar at once. The queue's path runs from
 * showNotice() to showNext(), then by the timer or the action to hideCurrent(), which starts the
 * next one; the other path runs from showStaying() to endStaying(). Both share place(), which
 * stacks the bars from the bottom up, and raiseAll(). A retired host takes no more notices.
 */
#include "core/widgets/notice_host.h"

#include "core/widgets/language_follower.h"
#include "core/widgets/theme_follower.h"
#include "kit/clock.h"
#include "kit/safe_html/untrusted_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <chrono>

namespace {

const QString kHostName = QStringLiteral("noticeHost");
const QString kWindowHostName = QStringLiteral("windowNoticeHost");
const QString kStayingName = QStringLiteral("noticeStaying");

// A persistent notice counts even without an action, since showNext() runs the timer on whatever
// the queue's bar shows.
bool staysBeside(const Notice &notice)
{
    return notice.persistent || !notice.actionLabel.isEmpty();
}

// Durations are rules about time: they follow the program's clock, which tests may scale.
void startFor(QTimer *timer, int durationMs)
{
    timer->start(kit::Clock::current()->scaled(std::chrono::milliseconds(durationMs)));
}

} // namespace

NoticeBar::NoticeBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("noticeText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMinimumHeight(36);
    QFont font = text_->font();
    font.setPixelSize(14);
    text_->setFont(font);
    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("noticeAction"));
    action_->setProperty("variant", QStringLiteral("text"));
    action_->setCursor(Qt::PointingHandCursor);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("noticeClose"));
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    setThemedIcon(close_, QStringLiteral("close"), 18, QPalette::ToolTipText);
    followLanguage(close_, [this](const AppL10n &t) {
        close_->setToolTip(t.actionClose());
        close_->setAccessibleName(t.actionClose());
    });
    row->addWidget(text_, 1);
    row->addWidget(action_);
    row->addWidget(close_);
    connect(action_, &QPushButton::clicked, this, &NoticeBar::actionPressed);
    connect(close_, &QToolButton::clicked, this, &NoticeBar::closePressed);
    // A child left unhidden would appear with its parent; the owner shows the bar once it has a
    // text and a place.
    hide();
}

void NoticeBar::present(const Notice &notice)
{
    // Notices name files, folders and people, and carry the server's own error texts.
    text_->setText(kit::withoutBidiControls(notice.text));
    action_->setText(kit::withoutBidiControls(notice.actionLabel));
    action_->setVisible(!notice.actionLabel.isEmpty());
    close_->setVisible(notice.persistent);
    QPalette colours = palette();
    // The label draws with WindowText, so that role takes the tooltip text colour, which belongs
    // on the ToolTipBase fill of paintEvent().
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    text_->setPalette(colours);
}

void NoticeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the floating bar, then the bar in the inverse surface colour.
    const QRectF bar = QRectF(rect()).adjusted(2, 1, -2, -3);
    const int radius = NoticeHost::kRadius;
    // Three faint layers overlap, widest first, so the shadow darkens towards the bar: at i = 3
    // the shape lies 2.1 px lower and reaches 1.5 px further on each side, at i = 1 only 0.7 and
    // 0.5.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(bar.translated(0, i * 0.7).adjusted(-i * 0.5, 0, i * 0.5, i * 0.3), radius + i,
                              radius + i);
        p.fillPath(shadow, QColor(0, 0, 0, 18));
    }
    QPainterPath path;
    path.addRoundedRect(bar, radius, radius);
    p.fillPath(path, palette().color(QPalette::ToolTipBase));
}

NoticeHost::NoticeHost(QWidget *target) : NoticeBar(target), name_(kHostName)
{
    setObjectName(name_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &NoticeHost::hideCurrent);
    connect(this, &NoticeBar::actionPressed, this, [this] {
        // Copied out first because hideCurrent() resets current_ and may already bring in the next
        // notice.
        auto run = current_ ? current_->action : std::function<void()>();
        hideCurrent();
        if (run)
            run();
    });
    if (target)
        target->installEventFilter(this);
}

NoticeHost::~NoticeHost()
{
    // These bars are children of the target, not of the host, so they would outlive it. A bar the
    // target has already deleted reads as null here, and deleting null does nothing.
    for (const Staying &s : staying_)
        delete s.bar.data();
}

NoticeHost *NoticeHost::nearest(const QWidget *widget)
{
    // Searches the direct children of the widget, then of each parent in turn, so the closest host
    // wins.
    for (const QObject *o = widget; o; o = o->parent())
        for (auto *host : o->findChildren<NoticeHost *>(QString(), Qt::FindDirectChildrenOnly))
            if (!host->retired_)
                return host;
    return nullptr;
}

NoticeHost *NoticeHost::ofWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    // Found by the name it was made with: a keyed notice renames the bar while it shows.
    for (auto *host : window->findChildren<NoticeHost *>(QString(), Qt::FindDirectChildrenOnly))
        if (host->name_ == kWindowHostName)
            return host;
    auto *host = new NoticeHost(window);
    // name_ is set beside the object name because hideCurrent() restores it after a keyed notice
    // and the search above compares it.
    host->name_ = kWindowHostName;
    host->setObjectName(kWindowHostName);
    return host;
}

void NoticeHost::retireAllIn(QWidget *window)
{
    if (!window)
        return;
    for (NoticeHost *host : window->findChildren<NoticeHost *>()) {
        if (host->retired_)
            continue;
        // Set before clear(), so a notice sent from here on is already dropped.
        host->retired_ = true;
        host->clear();
        // No longer found by ofWindow() or nearest() while it waits to be deleted.
        host->name_ = QStringLiteral("retiredNoticeHost");
        host->setObjectName(host->name_);
        host->deleteLater();
    }
}

QStringList NoticeHost::stayingTexts() const
{
    QStringList texts;
    for (const Staying &s : staying_)
        texts << s.notice.text;
    return texts;
}

void NoticeHost::showNotice(Notice notice)
{
    if (retired_)
        return;
    // Emitted before the branches below move the notice away.
    Q_EMIT noticeTaken(notice.text);
    if (staysBeside(notice)) {
        showStaying(std::move(notice));
        return;
    }
    queue_.push_back(std::move(notice));
    if (!current_)
        showNext();
}

// Ends the current notice, whether its time ran out, its action was pressed or clear() asked, and
// hands over to showNext(). With nothing showing it only moves the queue on.
void NoticeHost::hideCurrent()
{
    timer_->stop();
    current_.reset();
    hide();
    setObjectName(name_);
    showNext();
}

void NoticeHost::clear()
{
    // Emptied before hideCurrent(), which would otherwise show the next waiting notice.
    queue_.clear();
    for (const Staying &s : std::exchange(staying_, {}))
        if (s.bar)
            s.bar->deleteLater();
    hideCurrent();
}

void NoticeHost::showNext()
{
    if (retired_ || queue_.empty()) {
        // With no notice to follow, the staying bars move down into the room the queue's bar left.
        place();
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    setObjectName(current_->key.isEmpty() ? name_ : current_->key);
    present(*current_);
    // Placed before it shows, so the bar appears at its final size and spot.
    place();
    show();
    raiseAll();
    startFor(timer_, current_->durationMs);
    Q_EMIT noticeShown(current_->text);
}

void NoticeHost::showStaying(Notice notice)
{
    QWidget *target = parentWidget();
    if (!target)
        return;
    auto *bar = new NoticeBar(target);
    bar->setObjectName(notice.key.isEmpty() ? kStayingName : notice.key);
    bar->present(notice);
    // The handlers hold a QPointer, so a bar that has been deleted reads as null.
    QPointer<NoticeBar> guard(bar);
    connect(bar, &NoticeBar::actionPressed, this, [this, guard] {
        // Copied before endStaying() erases the entry that holds the action.
        std::function<void()> run;
        for (const Staying &s : staying_)
            if (s.bar == guard)
                run = s.notice.action;
        endStaying(guard);
        if (run)
            run();
    });
    connect(bar, &NoticeBar::closePressed, this, [this, guard] { endStaying(guard); });
    if (!notice.persistent) {
        // A child of the bar, so the timer goes with it; a timeout before then finds no entry in
        // endStaying() and changes nothing.
        auto *timer = new QTimer(bar);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, guard] { endStaying(guard); });
        startFor(timer, notice.durationMs);
    }
    const QString text = notice.text;
    staying_.push_back({std::move(notice), bar});
    place();
    bar->show();
    raiseAll();
    Q_EMIT noticeShown(text);
}

// A bar no longer listed is ignored, so a press and a timeout end it once. It is deleted later
// because the call comes from a signal of the bar itself or of its timer.
void NoticeHost::endStaying(NoticeBar *bar)
{
    for (auto it = staying_.begin(); it != staying_.end(); ++it) {
        if (it->bar != bar)
            continue;
        staying_.erase(it);
        if (bar) {
            bar->hide();
            bar->deleteLater();
        }
        place();
        return;
    }
}

void NoticeHost::place()
{
    QWidget *target = parentWidget();
    if (!target)
        return;
    // The target's width less a margin on each side, up to kMaxWidth: a target 500 wide gives bars
    // of 468, one 1000 wide gives 600 starting at x = 200.
    const int width = qMin(kMaxWidth, target->width() - 2 * kMargin);
    int bottom = target->height() - kMargin;
    // The notice taking its turn at the bottom, those with an action above it, oldest lowest.
    const auto stack = [&](QWidget *bar) {
        // Brings the layout up to date with the text just set, so the height below is measured
        // from it.
        if (auto *l = bar->layout())
            l->activate();
        const int height = qMax(48, bar->hasHeightForWidth() ? bar->heightForWidth(width)
                                                             : bar->sizeHint().height());
        bar->setGeometry((target->width() - width) / 2, bottom - height, width, height);
        // The next bar ends one gap above this one: in a target 400 high with bars of 48, the
        // first spans 336 to 384, the second 280 to 328.
        bottom -= height + kGap;
    };
    if (current_)
        stack(this);
    for (const Staying &s : staying_)
        if (s.bar)
            stack(s.bar);
}

void NoticeHost::raiseAll()
{
    if (current_)
        raise();
    for (const Staying &s : staying_)
        if (s.bar)
            s.bar->raise();
}

bool NoticeHost::eventFilter(QObject *watched, QEvent *event)
{
    const bool shown = current_ || !staying_.empty();
    if (watched == parentWidget() && event->type() == QEvent::Resize && shown)
        place();
    // Waits for the event loop, because ChildAdded arrives while the new child may still be under
    // construction; without it the child would lie over the bars.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && shown)
        QTimer::singleShot(0, this, [this] { raiseAll(); });
    return false;
}
