/*
 * Draws each row of the folder pane from the roles of FolderSidebarModel and tells which part of a
 * row a point falls on. Painting and hit testing take their button rectangles from the same
 * helpers and ask the same showsMenu(), so a button reacts around the place where it is drawn. The
 * condition for the star is written out in both paint() and partAt(), and the two have to change
 * together. The setters only store flags, so a caller that changes one has to see to the repaint
 * itself.
 */
#include "features/account/presentation/folder_sidebar_delegate.h"

#include "core/widgets/theme_roles.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "kit/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using Kind = FolderPaneRow::Kind;

constexpr int kLeftPadding = 20;
constexpr int kDepthIndent = 14;
constexpr int kRightPadding = 10;
constexpr int kTitleGap = 8;
constexpr int kButton = 22;

// The model hands the kind over as an int, which is cast back here; this relies on the index
// coming from a FolderSidebarModel.
Kind kindOf(const QModelIndex &index)
{
    return Kind(index.data(FolderSidebarModel::KindRole).toInt());
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 taken with
// opacity 0.6 ends at 0.3.
QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QFont sized(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

// Heights depend on the kind alone, so hover, selection or a longer label never moves the rows
// below.
QSize FolderSidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case Kind::FavoritesHeader:
    case Kind::FoldersHeader:
        return {option.rect.width(), kHeaderHeight};
    case Kind::SectionDivider:
        return {option.rect.width(), kDividerHeight};
    default:
        return {option.rect.width(), kTileHeight};
    }
}

// QRect::right() is the last pixel inside the row. With right() at 239 the button starts at 239 -
// 10 + 4 - 22 = 211 and covers 211 to 232.
QRect FolderSidebarDelegate::menuRect(const QRect &row) const
{
    return QRect(row.right() - kRightPadding + 4 - kButton, row.center().y() - kButton / 2, kButton, kButton);
}

// Sits directly left of the menu button with no gap, 189 to 210 in the same example. The place is
// reserved even when no menu button shows, so the star stays in one column over all tree rows.
QRect FolderSidebarDelegate::starRect(const QRect &row) const
{
    return menuRect(row).translated(-kButton, 0);
}

QRect FolderSidebarDelegate::addRect(const QRect &row) const
{
    return QRect(row.right() - 4 - 28, row.center().y() - 14, 28, 28);
}

// A system folder without unread messages has no action to offer. isFolderRow() must pass before
// the folder is dereferenced, and an index from another model type, such as a proxy, answers
// false.
bool FolderSidebarDelegate::hasMenuActions(const QModelIndex &index)
{
    const auto *model = qobject_cast<const FolderSidebarModel *>(index.model());
    if (!model || !model->isFolderRow(index.row()))
        return false;
    const Folder &folder = *model->paneRow(index.row()).folder;
    return folder.unreadCount >= 1 || !folder.isSystem;
}

// The row whose menu is open keeps its button after the pointer has moved away into the menu; the
// default of -1 matches no row.
bool FolderSidebarDelegate::showsMenu(const QModelIndex &index, bool hovered) const
{
    return menuAvailable_ && hasMenuActions(index) && (hovered || index.row() == menuOpenRow_);
}

// Buttons are tested before the row as a whole, because their rectangles lie inside it. A button
// that isn't shown is skipped, so a click at its place counts as a click on the row.
FolderSidebarDelegate::Part FolderSidebarDelegate::partAt(const QRect &rowRect, const QModelIndex &index,
                                                          const QPoint &pos, bool hovered) const
{
    if (!rowRect.contains(pos))
        return Part::none;
    const Kind kind = kindOf(index);
    if (kind == Kind::FoldersHeader && addAvailable_ && addRect(rowRect).contains(pos))
        return Part::add;
    if (kind == Kind::FolderTile || kind == Kind::FavoriteTile) {
        if (showsMenu(index, hovered) && menuRect(rowRect).contains(pos))
            return Part::menu;
        // Only tree rows carry a star; on a favourite row the same spot belongs to the row.
        if (kind == Kind::FolderTile && hovered && starRect(rowRect).contains(pos))
            return Part::star;
    }
    if (kind == Kind::SectionDivider)
        return Part::none;
    return Part::row;
}

// Tiles are laid out from both ends: x moves right past the indent and icon, while right moves
// left past each button and the count, and the title gets what remains between them. Each return
// has to restore the painter first, as the view goes on using it for the next row.
void FolderSidebarDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const QPalette &pal = option.palette;
    const ThemeRoles roles = ThemeRoles::of(pal);
    const QColor primary = pal.color(QPalette::Highlight);
    const QColor text = pal.color(QPalette::Text);
    const QColor muted = pal.color(QPalette::PlaceholderText);
    const QRect r = option.rect;
    const Kind kind = kindOf(index);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QString label = index.data(Qt::DisplayRole).toString();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    if (kind == Kind::SectionDivider) {
        QPen pen(pal.color(QPalette::Midlight));
        pen.setWidthF(0.6);
        p->setPen(pen);
        // A divider 9 pixels high has its centre pixel at offset 4, so adding 0.5 puts the line at
        // 4.5, the exact middle of the row.
        const qreal y = r.center().y() + 0.5;
        p->drawLine(QPointF(r.left() + 8, y), QPointF(r.right() - 8, y));
        p->restore();
        return;
    }

    if (kind == Kind::FavoritesHeader || kind == Kind::FoldersHeader) {
        const bool expanded = index.data(FolderSidebarModel::ExpandedRole).toBool();
        int x = r.left() + 8;
        const QString chevron = expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right");
        kit::Icons::icon(chevron, muted, 12).paint(p, QRect(x, r.center().y() - 6, 12, 12));
        x += 12 + 6;
        int right = r.right() - 8;
        if (kind == Kind::FoldersHeader && addAvailable_) {
            const QRect add = addRect(r);
            kit::Icons::icon(QStringLiteral("add"), muted, 16).paint(p, add.adjusted(6, 6, -6, -6));
            right = add.left() - 4;
        }
        p->setFont(sized(option.font, 14, QFont::DemiBold));
        p->setPen(text);
        const QRect textRect(x, r.top(), right - x, r.height());
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()));
        p->restore();
        return;
    }

    const bool selected = index.data(FolderSidebarModel::SelectedRole).toBool();
    const bool dropTarget = index.data(FolderSidebarModel::DropTargetRole).toBool();
    const QRectF tile = QRectF(r).adjusted(4, 1, -4, -1);
    // The selected fill wins over the hover fill. Link rows get no hover fill.
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(tile, 6, 6);
        p->fillPath(path, roles.primaryContainer);
    } else if (hovered && kind != Kind::NewGroupLink && kind != Kind::AddAccountLink) {
        QPainterPath path;
        path.addRoundedRect(tile, 6, 6);
        p->fillPath(path, withOpacity(text, 0.06));
    }
    if (dropTarget) {
        QPainterPath path;
        // Half the pen width of 1.5 is taken off each side, which keeps the whole stroke inside
        // the tile.
        path.addRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        p->fillPath(path, withOpacity(primary, 0.14));
        QPen pen(primary);
        pen.setWidthF(1.5);
        p->setPen(pen);
        p->drawPath(path);
    }

    const bool link = kind == Kind::NewGroupLink || kind == Kind::AddAccountLink;
    const bool dimmed = index.data(FolderSidebarModel::DimmedRole).toBool();
    QColor fg = selected ? roles.onPrimaryContainer : (link ? primary : text);
    QColor iconColor = selected ? roles.onPrimaryContainer : (link ? primary : muted);
    // Opacity is applied last, so it works on whichever colour selection or link state has chosen.
    if (dimmed) {
        iconColor = withOpacity(iconColor, 0.6);
        fg = withOpacity(fg, 0.55);
    }
    const int depth = index.data(FolderSidebarModel::DepthRole).toInt();
    int x = r.left() + kLeftPadding + kDepthIndent * depth;
    const QString icon = index.data(FolderSidebarModel::IconRole).toString();
    kit::Icons::icon(icon, iconColor, kIconSize)
        .paint(p, QRect(x, r.center().y() - kIconSize / 2, kIconSize, kIconSize));
    x += kIconSize + (kind == Kind::PlaceholderTile || kind == Kind::NewGroupLink ? 10 : kTitleGap);

    int right = r.right() - kRightPadding;
    const bool folderRow = kind == Kind::FolderTile || kind == Kind::FavoriteTile;
    // From here each element drawn at the right edge lowers right, so the order of these blocks is
    // the order from right to left. For a hovered row with right() at 239, right goes from 229 to
    // 209 after the menu button and to 187 after the star.
    if (folderRow && showsMenu(index, hovered)) {
        const QRect m = menuRect(r);
        kit::Icons::icon(QStringLiteral("more_horiz"), muted, 16).paint(p, m.adjusted(3, 3, -3, -3));
        right = m.left() - 2;
    }
    if (kind == Kind::FolderTile && hovered) {
        const QRect s = starRect(r);
        const bool favorite = index.data(FolderSidebarModel::FavoriteRole).toBool();
        kit::Icons::icon(favorite ? QStringLiteral("star") : QStringLiteral("star_outline"),
                         favorite ? roles.tertiary : pal.color(QPalette::Mid), 16)
            .paint(p, s.adjusted(3, 3, -3, -3));
        right = s.left() - 2;
    }
    if (dimmed) {
        kit::Icons::icon(QStringLiteral("add"), iconColor, 12)
            .paint(p, QRect(right - 12, r.center().y() - 6, 12, 12));
        right -= 12 + 6;
    }
    const QString count = index.data(FolderSidebarModel::CountTextRole).toString();
    if (!count.isEmpty()) {
        const bool total = index.data(FolderSidebarModel::CountIsTotalRole).toBool();
        p->setFont(sized(option.font, 12, total ? QFont::Normal : QFont::DemiBold));
        p->setPen(total ? muted : (selected ? roles.onPrimaryContainer : primary));
        const int w = p->fontMetrics().horizontalAdvance(count);
        // The width is measured with the font just set, so setFont() has to come first. A count 7
        // pixels wide with right at 187 is drawn from 176, and right becomes 170.
        p->drawText(QRect(right - 4 - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= w + 4 + 6;
    }
    const bool bold = index.data(FolderSidebarModel::BoldRole).toBool();
    p->setFont(sized(option.font, 13, link ? QFont::Medium : (bold ? QFont::DemiBold : QFont::Normal)));
    p->setPen(fg);
    // Deep indents in a narrow pane can push x beyond right; the width then stops at 0 instead of
    // going negative.
    const QRect textRect(x, r.top(), qMax(0, right - x), r.height());
    p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()));
    p->restore();
}
