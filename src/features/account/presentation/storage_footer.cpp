/*
 * Shows how much of a storage quota is used: a line of text with a percentage, a thin bar, and a
 * notice when space runs low. Usage figures come in through `setUsage`, which stores them, derives
 * the ratio and refreshes the labels at once, while the bar slides to the new ratio. So two ratios
 * are kept: `target_` drives the texts, level and colours, and `shown_` is what the animation
 * moves. Theme and language changes remake the labels from the stored figures and leave the bar's
 * position alone.
 */
#include "features/account/presentation/storage_footer.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr qint64 kKo = 1024;
constexpr qint64 kMo = 1024 * 1024;
constexpr qint64 kGo = 1024 * 1024 * 1024;

// Only the presence of the variable counts, not its value. When it is set, the bar jumps to its
// ratio and the notice appears without a fade.
bool animationsOff()
{
    return qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST");
}

// The bar: a track in the highest surface colour and the shown ratio in the level colour.
class GaugeBar : public QWidget {
public:
    // The colour is asked for at each paint, so a new level or theme needs only a repaint. The
    // footer is also the parent, so it outlives the plain pointer kept here.
    GaugeBar(StorageFooter *footer, std::function<QColor()> color)
        : QWidget(footer), footer_(footer), color_(std::move(color))
    {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(track, ThemeRoles::of(palette()).surfaceContainerHighest);
        const double w = width() * footer_->shownRatio();
        if (w <= 0)
            return;
        // A fill narrower than its corner radius gets smaller corners than the track; the clip
        // keeps it from poking out at the left end.
        p.setClipPath(track);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, w, height()), 4, 4);
        p.fillPath(fill, color_());
    }

private:
    StorageFooter *footer_;
    std::function<QColor()> color_;
};

} // namespace

StorageFooter::StorageFooter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storageFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    icon_ = new QLabel(this);
    line->addWidget(icon_);
    usedOf_ = new QLabel(this);
    usedOf_->setObjectName(QStringLiteral("storageUsedOf"));
    usedOf_->setTextFormat(Qt::PlainText);
    usedOf_->setForegroundRole(QPalette::PlaceholderText);
    QFont font = usedOf_->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    usedOf_->setFont(font);
    line->addWidget(usedOf_, 1);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("storagePercent"));
    percent_->setTextFormat(Qt::PlainText);
    font.setWeight(QFont::Bold);
    percent_->setFont(font);
    line->addWidget(percent_);
    column->addLayout(line);
    column->addSpacing(6);
    bar_ = new GaugeBar(this, [this] { return levelColor(); });
    column->addWidget(bar_);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("storageNotice"));
    notice_->setTextFormat(Qt::PlainText);
    QFont small = notice_->font();
    small.setPixelSize(10);
    notice_->setFont(small);
    notice_->setContentsMargins(0, 5, 0, 0);
    column->addWidget(notice_);
    notice_->hide();

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(400);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        shown_ = v.toDouble();
        bar_->update();
    });
    // The level's colour is set on the labels by hand: it is set again once a theme switch has
    // reached every child, not while the children still take the old palette.
    followTheme(this, [this](const ThemeRoles &) { retranslate(); });
}

// A zero or negative quota gives 0 instead of a division, and use beyond the quota stops at 1: 5
// used of 4 is 1.0, not 1.25.
double StorageFooter::ratio(qint64 usedBytes, qint64 quotaBytes)
{
    if (quotaBytes <= 0)
        return 0;
    return std::clamp(double(usedBytes) / double(quotaBytes), 0.0, 1.0);
}

// Both bounds are inclusive and the higher is tested first: 0.95 is almost full, 0.8 is limited.
StorageFooter::Level StorageFooter::level(double r)
{
    if (r >= 0.95)
        return Level::almostFull;
    if (r >= 0.8)
        return Level::limited;
    return Level::normal;
}

// The unit is picked before rounding: 1536 bytes read "2 Ko", 500 bytes "0 Ko", and a value just
// under one Go "1024 Mo". Only Go keeps a decimal.
QString StorageFooter::formatBytes(qint64 bytes)
{
    if (bytes >= kGo)
        return QString::number(double(bytes) / double(kGo), 'f', 1) + QStringLiteral(" Go");
    if (bytes < kMo)
        return QString::number(std::llround(double(bytes) / double(kKo))) + QStringLiteral(" Ko");
    return QString::number(std::llround(double(bytes) / double(kMo))) + QStringLiteral(" Mo");
}

// Follows the target and not the moving bar, so the bar takes its final colour as soon as it
// starts to slide.
QColor StorageFooter::levelColor() const
{
    switch (level(target_)) {
    case Level::almostFull:
        return ThemeRoles::of(palette()).error;
    case Level::limited:
        return ThemeRoles::of(palette()).warning;
    case Level::normal:
        break;
    }
    return palette().color(QPalette::Highlight);
}

void StorageFooter::setUsage(qint64 usedBytes, qint64 quotaBytes)
{
    used_ = usedBytes;
    quota_ = quotaBytes;
    const double next = ratio(usedBytes, quotaBytes);
    // The first call counts as a change even at ratio 0. Later, new figures with the same ratio
    // refresh the texts but start no animation.
    const bool changed = next != target_ || firstShown_;
    // Must be set before `retranslate`, which reads it for the level, colour and percentage.
    target_ = next;
    retranslate();
    if (!changed)
        return;
    animation_->stop();
    if (animationsOff()) {
        shown_ = target_;
        bar_->update();
    } else {
        // From 0 the first time, then from where the bar stands.
        animation_->setStartValue(firstShown_ ? 0.0 : shown_);
        animation_->setEndValue(target_);
        animation_->start();
    }
    // Cleared only here, as the start value above still depends on it.
    firstShown_ = false;
}

void StorageFooter::retranslate()
{
    const AppL10n texts = viewTexts(this);
    const Level lvl = level(target_);
    const QColor color = levelColor();
    // The colour is baked into the pixmap, so it is drawn again at every refresh.
    icon_->setPixmap(
        kit::Icons::icon(lvl == Level::normal ? QStringLiteral("storage") : QStringLiteral("warning_amber"),
                         color, 14)
            .pixmap(14, 14));
    usedOf_->setText(texts.storageUsedOf(formatBytes(used_), formatBytes(quota_)));
    percent_->setText(QString::number(std::lround(target_ * 100)) + QStringLiteral(" %"));
    QPalette pal = percent_->palette();
    pal.setColor(QPalette::WindowText, color);
    percent_->setPalette(pal);
    notice_->setPalette(pal);
    // Read before the notice is shown, and relative to the footer, so it holds even while the
    // footer itself is hidden. The fade then runs only when the notice appears, not at each
    // refresh.
    const bool hadNotice = notice_->isVisibleTo(this);
    if (lvl == Level::normal) {
        notice_->hide();
    } else {
        notice_->setText(lvl == Level::almostFull ? texts.storageAlmostFull() : texts.storageLimited());
        notice_->show();
        if (!hadNotice && !animationsOff()) {
            auto *effect = new QGraphicsOpacityEffect(notice_);
            notice_->setGraphicsEffect(effect);
            auto *fade = new QPropertyAnimation(effect, "opacity", notice_);
            fade->setDuration(250);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            // Dropping the effect also deletes it, and the notice is painted directly again.
            connect(fade, &QPropertyAnimation::finished, notice_,
                    [this] { notice_->setGraphicsEffect(nullptr); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    update();
}

void StorageFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPen pen(ThemeRoles::of(palette()).outlineVariant);
    pen.setWidthF(0.5);
    p.setPen(pen);
    // A 0.5 wide pen centred at 0.25 covers 0 to 0.5, so the widget's top edge cuts nothing off.
    p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
}

void StorageFooter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
