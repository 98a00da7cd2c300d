/*
 * Lays items out in a row that wraps onto further lines. A single routine, arrange, both measures
 * and places: with apply off it only adds up the height for a given width, with apply on it also
 * sets each item's geometry, so for the same width both break the lines at the same points. The
 * layout owns its QLayoutItems and frees them in its destructor, but not the widgets they wrap.
 */
#include "features/messages/presentation/compose/recipient_flow_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

RecipientFlowLayout::RecipientFlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

RecipientFlowLayout::~RecipientFlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RecipientFlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

void RecipientFlowLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    // An index out of range is clamped: with 3 items, 99 appends and -1 inserts at the front.
    items_.insert(std::clamp(index, 0, int(items_.size())), new QWidgetItem(widget));
    invalidate();
}

QLayoutItem *RecipientFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

QSize RecipientFlowLayout::minimumSize() const
{
    // The widest and the tallest single item count, not their sum, since each item can have a line
    // to itself.
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void RecipientFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// One pass per line: gather the items that fit, then place them centred on the line's height.
int RecipientFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int index = 0;
    const int n = int(items_.size());
    while (index < n) {
        int lineWidth = 0;
        int lineHeight = 0;
        int end = index;
        for (; end < n; ++end) {
            const QSize hint = items_[end]->sizeHint();
            const int needed = lineWidth == 0 ? hint.width() : lineWidth + hSpacing_ + hint.width();
            // The first item of a line is accepted even when it is wider than the area; without
            // this, end would stay at index and the outer loop would never finish.
            if (needed > area.width() && end > index)
                break;
            lineWidth = needed;
            lineHeight = std::max(lineHeight, hint.height());
        }
        if (apply) {
            int x = area.x();
            for (int i = index; i < end; ++i) {
                QLayoutItem *item = items_[i];
                QSize hint = item->sizeHint();
                // The last item of a line (the input) takes what is left of it.
                if (i == end - 1 && item->expandingDirections() & Qt::Horizontal)
                    hint.setWidth(std::max(hint.width(), area.right() + 1 - x));
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
                x += hint.width() + hSpacing_;
            }
        }
        y += lineHeight;
        index = end;
        if (index < n)
            y += vSpacing_;
    }
    return y - area.y() + contentsMargins().top() + contentsMargins().bottom();
}
