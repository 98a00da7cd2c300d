/*
 * Draws a message's categories as rectangles computed inside one widget and answers which one a
 * key or a point refers to. The texts are fixed by the constructor; the measured widths depend on
 * the font and the rectangles on the widget's width. Painting, tooltips and the geometry queries
 * go through layOut(), which calls measure() when it has to lay out afresh, so no caller prepares
 * anything first. A font change drops both caches.
 */
#include "features/messages/presentation/reading/reading_category_chips.h"

#include "core/widgets/theme_roles.h"
#include "features/messages/presentation/list/message_tile_texts.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kPaddingX = 8;
constexpr int kPaddingY = 2;
constexpr qreal kRadius = 4;

} // namespace

ReadingCategoryChips::ReadingCategoryChips(const QList<kit::OutsideText> &categories, QWidget *parent)
    : QWidget(parent)
{
    texts_.reserve(categories.size());
    for (const kit::OutsideText &category : categories)
        texts_ << messagetile::category(category);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A chip cut to its line's width does so on purpose; its tooltip holds the whole text.
    setProperty("elidesText", true);
}

QString ReadingCategoryChips::keyOf(const QString &shownCategory)
{
    return QStringLiteral("readingCategoryChip_") + shownCategory;
}

QFont ReadingCategoryChips::chipFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

int ReadingCategoryChips::chipHeight() const
{
    return QFontMetrics(chipFont()).height() + 2 * kPaddingY;
}

void ReadingCategoryChips::measure() const
{
    // Equal counts mean the widths are current: texts_ does not change after construction, and
    // changeEvent() empties widths_ to force a new measure.
    if (widths_.size() == texts_.size())
        return;
    const QFontMetrics metrics(chipFont());
    widths_.clear();
    widths_.reserve(texts_.size());
    // An advance of 50 gives 50 + 16 + 1 = 67; the extra pixel keeps a whole text from being
    // elided when painted.
    for (const QString &text : texts_)
        widths_ << metrics.horizontalAdvance(text) + 2 * kPaddingX + 1;
}

int ReadingCategoryChips::layOut(int width) const
{
    // A width of 0 or less counts as 1, so a real width can never equal the -1 that marks the
    // layout as stale.
    width = std::max(1, width);
    // Only the last width is kept, so a size hint asked at another width makes the next paint lay
    // out again.
    if (width == laidOutWidth_)
        return laidOutHeight_;
    measure();
    const int height = chipHeight();
    rects_.resize(texts_.size());
    int x = 0;
    int y = 0;
    for (qsizetype i = 0; i < texts_.size(); ++i) {
        const int w = std::min(widths_.at(i), width);
        // At width 100, chips of 60 and 50 do not share a line: the second would start at 66 and
        // end at 116, so it moves to x 0 one line lower.
        if (x > 0 && x + w > width) {
            x = 0;
            y += height + kSpacing;
        }
        rects_[i] = QRect(x, y, w, height);
        x += w + kSpacing;
    }
    laidOutWidth_ = width;
    // Here y is the top of the last line, hence one more chip height; without chips the widget
    // takes no height.
    laidOutHeight_ = texts_.isEmpty() ? 0 : y + height;
    return laidOutHeight_;
}

QRect ReadingCategoryChips::chipRect(int index) const
{
    if (index < 0 || index >= texts_.size())
        return {};
    layOut(width());
    return rects_.at(index);
}

QRect ReadingCategoryChips::chipRect(const QString &key) const
{
    // When two categories show the same text their keys are equal, and the first chip is the one
    // found.
    for (qsizetype i = 0; i < texts_.size(); ++i)
        if (keyOf(texts_.at(i)) == key)
            return chipRect(int(i));
    return {};
}

QString ReadingCategoryChips::keyAt(QPoint point) const
{
    layOut(width());
    for (qsizetype i = 0; i < rects_.size(); ++i)
        if (rects_.at(i).contains(point))
            return keyOf(texts_.at(i));
    return {};
}

int ReadingCategoryChips::heightForWidth(int width) const
{
    return layOut(width);
}

QSize ReadingCategoryChips::sizeHint() const
{
    measure();
    // As wide as the first line would like; the pane gives the room it has and the chips wrap.
    int wide = 0;
    // Stops adding once 600 is reached, so thousands of chips cost no more than a few: 300 and 280
    // make 586, a third of 100 makes 692, cut to 600 below.
    for (qsizetype i = 0; i < widths_.size() && wide < 600; ++i)
        wide += (i > 0 ? kSpacing : 0) + widths_.at(i);
    wide = std::min(wide, 600);
    return {wide, heightForWidth(wide)};
}

QSize ReadingCategoryChips::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 4 * QFontMetrics(chipFont()).averageCharWidth() + 2 * kPaddingX),
            chipHeight()};
}

void ReadingCategoryChips::paintEvent(QPaintEvent *event)
{
    layOut(width());
    const QRect exposed = event->rect();
    const ThemeRoles roles = ThemeRoles::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = chipFont();
    p.setFont(font);
    const QFontMetrics metrics(font);
    // The lines run down in order: the first chip in sight is found by halves, and painting
    // stops at the first line below the exposed part.
    const auto first = std::lower_bound(rects_.cbegin(), rects_.cend(), exposed.top(),
                                        [](const QRect &r, int top) { return r.bottom() < top; });
    for (auto it = first; it != rects_.cend() && it->top() <= exposed.bottom(); ++it) {
        const QRect &r = *it;
        // A chip on an exposed line may still lie wholly to the left or right of the exposed part.
        if (!r.intersects(exposed))
            continue;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(r), kRadius, kRadius);
        p.fillPath(shape, roles.secondaryContainer);
        p.setPen(roles.onSecondaryContainer);
        const QRect inside = r.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
        const QString &text = texts_.at(it - rects_.cbegin());
        p.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, inside.width() + 1));
    }
}

void ReadingCategoryChips::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        widths_.clear();
        // layOut() would otherwise return the old height and never reach measure().
        laidOutWidth_ = -1;
        updateGeometry();
        update();
    }
}

bool ReadingCategoryChips::event(QEvent *event)
{
    // A chip cut short shows its whole category under the pointer.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        layOut(width());
        for (qsizetype i = 0; i < rects_.size(); ++i) {
            if (!rects_.at(i).contains(help->pos()))
                continue;
            // Narrower than measured means layOut() cut the chip to the line, so its text is
            // elided.
            if (rects_.at(i).width() < widths_.value(i)) {
                QToolTip::showText(help->globalPos(), texts_.at(i), this, rects_.at(i));
                return true;
            }
            break;
        }
        QToolTip::hideText();
        // An ignored tooltip event goes on to the parent widget, which may then show its own tip.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
