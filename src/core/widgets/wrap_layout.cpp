/*
 * Wraps a row of items greedily: each item goes on the current line until the next one would pass
 * the width. One routine, place(), does both the measuring and the placing, so heightForWidth()
 * and setGeometry() agree on where the lines break. The layout owns its items and deletes those
 * left in it; item widths are capped to the line before any wrapping is decided.
 */
#include "core/widgets/wrap_layout.h"

#include <QWidget>

namespace {

// An item wider than a whole line gets the line (down to its own minimum): it shortens, or
// elides, rather than running past the edge.
int widthIn(const QLayoutItem *item, int lineWidth)
{
    const int wanted = item->sizeHint().width();
    // With a 200 px line and a minimum of 80, a 300 px hint becomes 200; with a minimum of 250 it
    // stays at 250 and overflows. A width of zero or less caps nothing.
    if (lineWidth <= 0 || wanted <= lineWidth)
        return wanted;
    return qMax(item->minimumSize().width(), lineWidth);
}

} // namespace

WrapLayout::WrapLayout(QWidget *parent, int gap, Qt::Alignment packing)
    : QLayout(parent), gap_(gap), packing_(packing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int WrapLayout::count() const
{
    return int(items_.size());
}

QLayoutItem *WrapLayout::itemAt(int index) const
{
    // value() gives null past the end, as callers that walk a QLayout by index expect.
    return items_.value(index);
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

bool WrapLayout::replace(QWidget *from, QWidget *to)
{
    for (QLayoutItem *&item : items_) {
        if (item->widget() != from)
            continue;
        addChildWidget(to);
        // Deletes the layout item alone; a QWidgetItem does not own its widget, so `from` lives
        // on.
        delete item;
        item = new QWidgetItem(to);
        invalidate();
        return true;
    }
    return false;
}

int WrapLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (width ? gap_ : 0);
        height = qMax(height, hint.height());
    }
    return {width, height};
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int WrapLayout::place(const QRect &rect, bool apply) const
{
    // Lines first, then each line placed from the packing side.
    QList<QList<QLayoutItem *>> lines{{}};
    QList<int> widths{0};
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const int w = widthIn(item, rect.width());
        int &used = widths.last();
        // The first item of a line never wraps, however wide. With width 200 and gap 8, items of
        // 90 and 100 share a line (198); a further 30 would make 236 and opens a new one.
        if (used > 0 && used + gap_ + w > rect.width()) {
            lines.append(QList<QLayoutItem *>());
            widths.append(0);
        }
        // Asks for last() again because append() may have moved the storage `used` refers to.
        widths.last() += (widths.last() ? gap_ : 0) + w;
        lines.last().append(item);
    }
    int y = rect.y();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        int lineHeight = 0;
        // QRect::right() is x + width - 1, hence the + 1.
        int x = packing_.testFlag(Qt::AlignRight) ? rect.right() + 1 - widths[i] : rect.x();
        for (QLayoutItem *item : lines[i]) {
            const QSize hint(widthIn(item, rect.width()), item->sizeHint().height());
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
            lineHeight = qMax(lineHeight, hint.height());
        }
        y += lineHeight + gap_;
    }
    // Takes off the gap added after the last line: two 20 px lines with gap 8 give 56 - 8 = 48.
    // Without items the result would be negative, so it stops at 0.
    return qMax(0, y - gap_ - rect.y());
}
