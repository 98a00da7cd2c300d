/*
 * Draws a calendar row and turns input on it into a tick request. One set of constants gives the
 * height, the box and the text position, so the view's fixed height and the painted rows agree.
 * Painting reads the model's roles; clicks and keys go back through setData(), which asks for the
 * change and leaves the row as it is until new state arrives.
 */
#include "features/calendar/presentation/calendar_row_delegate.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Keeps the family and style of the base font but fixes the size in pixels, so measuring in
// rowHeight() and drawing in paint() use the same font.
QFont rowFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(CalendarRowDelegate::kTextPixels);
    return f;
}

QRect textRect(const QRect &row)
{
    // A row starting at x = 0 and 200 px wide puts its text at 26 + 16 + 8 = 50 with 150 px left.
    // right() is the last pixel inside, hence the + 1, and a row narrower than the indent gets
    // width 0.
    const int left = row.left() + CalendarRowDelegate::kIndent + CalendarRowDelegate::kBox
                     + CalendarRowDelegate::kGap;
    return QRect(left, row.top(), std::max(0, row.right() + 1 - left), row.height());
}

} // namespace

CalendarRowDelegate::CalendarRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

int CalendarRowDelegate::rowHeight(const QFont &font)
{
    return std::max(kBox, QFontMetrics(rowFont(font)).height()) + 8;
}

QSize CalendarRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight(option.font)};
}

void CalendarRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const ThemeRoles roles = ThemeRoles::of(option.palette);
    const QRect row = option.rect;
    p->save();
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = roles.onSurface;
        hover.setAlphaF(0.06f);
        p->fillRect(row, hover);
    }
    const bool shown = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QRect box(row.left() + kIndent, row.top() + (row.height() - kBox) / 2, kBox, kBox);
    kit::Icons::icon(shown ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                     shown ? roles.primary : roles.onSurfaceVariant, kBox)
        .paint(p, box);
    const QFont font = rowFont(option.font);
    p->setFont(font);
    p->setPen(roles.onSurface);
    const QRect text = textRect(row);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                              text.width()));
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(roles.primary, 1);
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // The half pixels centre the 1 px pen on the pixel grid. The frame starts at 22.5, just
        // left of the box at 26.
        p->drawRect(QRectF(row).adjusted(kIndent - 3.5, 0.5, -0.5, -0.5));
    }
    p->restore();
}

bool CalendarRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        // The whole row counts as the box, on release of the left button. Qt::Checked is a mere
        // placeholder, as the model toggles whatever value it gets.
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    default:
        return false;
    }
}

bool CalendarRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return false;
    // The name is the server's: shown literally, never as markup.
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
    return true;
}
