#include "core/widgets/notice_host.h"

#include "kit/safe_html/untrusted_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kHostName = QStringLiteral("noticeHost");
const QString kWindowHostName = QStringLiteral("windowNoticeHost");

} // namespace

NoticeHost::NoticeHost(QWidget *target) : QWidget(target), name_(kHostName)
{
    setObjectName(name_);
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
    row->addWidget(text_, 1);
    row->addWidget(action_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &NoticeHost::hideCurrent);
    connect(action_, &QPushButton::clicked, this, [this] {
        auto run = current_ ? current_->action : std::function<void()>();
        hideCurrent();
        if (run)
            run();
    });
    hide();
    if (target)
        target->installEventFilter(this);
}

NoticeHost *NoticeHost::nearest(const QWidget *widget)
{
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
        host->hideCurrent();
        host->retired_ = true;
        // No longer found by ofWindow() or nearest() while it waits to be deleted.
        host->name_ = QStringLiteral("retiredNoticeHost");
        host->setObjectName(host->name_);
        host->deleteLater();
    }
}

void NoticeHost::hideCurrent()
{
    timer_->stop();
    current_.reset();
    hide();
    setObjectName(name_);
}

void NoticeHost::clear()
{
    hideCurrent();
}

void NoticeHost::showNotice(Notice notice)
{
    if (retired_)
        return;
    timer_->stop();
    current_ = std::move(notice);
    setObjectName(current_->key.isEmpty() ? name_ : current_->key);
    // Notices name files, folders and people, and carry the server's own error texts.
    text_->setText(kit::withoutBidiControls(current_->text));
    action_->setText(kit::withoutBidiControls(current_->actionLabel));
    action_->setVisible(!current_->actionLabel.isEmpty());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    text_->setPalette(colours);
    place();
    show();
    raise();
    if (!current_->persistent)
        timer_->start(current_->durationMs);
    Q_EMIT noticeShown(current_->text);
}

void NoticeHost::place()
{
    QWidget *target = parentWidget();
    if (!target)
        return;
    const int width = qMin(kMaxWidth, target->width() - 2 * kMargin);
    if (auto *l = layout())
        l->activate();
    const int height = qMax(48, hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
    setGeometry((target->width() - width) / 2, target->height() - kMargin - height, width, height);
}

bool NoticeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && current_)
        place();
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && current_)
        QTimer::singleShot(0, this, [this] {
            if (current_)
                raise();
        });
    return false;
}

void NoticeHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the floating bar, then the bar in the inverse surface colour.
    const QRectF bar = QRectF(rect()).adjusted(2, 1, -2, -3);
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(bar.translated(0, i * 0.7).adjusted(-i * 0.5, 0, i * 0.5, i * 0.3), kRadius + i,
                              kRadius + i);
        p.fillPath(shadow, QColor(0, 0, 0, 18));
    }
    QPainterPath path;
    path.addRoundedRect(bar, kRadius, kRadius);
    p.fillPath(path, palette().color(QPalette::ToolTipBase));
}
