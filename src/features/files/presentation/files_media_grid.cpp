/*
 * Lays drive items out as a wrapping grid of tiles whose size follows the view's width. The grid
 * passes new items to its model, whose reset makes the view read the rows afresh. Each resize
 * works out a cell from the viewport width and keeps it as the grid size; the delegate reports
 * that size for every index and paints a tile in the cell less its gap. The delegate paints from
 * the whole item and not from roles, so it draws nothing for any model but FilesMediaModel.
 */
#include "features/files/presentation/files_media_grid.h"

#include "core/widgets/theme_roles.h"
#include "features/files/presentation/files_table_text.h"
#include "kit/icons.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

class MediaTileDelegate : public QStyledItemDelegate {
public:
    explicit MediaTileDelegate(QListView *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The whole grid cell: the tile and the gap after it.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return grid_->gridSize();
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const FilesMediaModel *>(index.model());
        if (!model)
            return;
        const DriveItem &item = model->items().at(index.row());
        const ThemeRoles roles = ThemeRoles::of(option.palette);
        const QRect tile = option.rect.adjusted(0, 0, -FilesMediaGrid::kGap, -FilesMediaGrid::kGap);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(roles.surfaceContainerHighest);
        painter->drawRoundedRect(tile, 4, 4);
        const QFont font = files_text::font(option.font, 13);
        const int textHeight = QFontMetrics(font).height();
        const int blockHeight = 36 + 6 + textHeight;
        // Icon, 6 px space and name are centred as one block: with a text height of 17 px the
        // block is 59 px, so in a 167 px tile it starts 54 px down.
        const int top = tile.top() + (tile.height() - blockHeight) / 2;
        kit::Icons::icon(FilesMediaGrid::iconFor(item), roles.onSurfaceVariant, 36)
            .paint(painter, QRect(tile.center().x() - 18, top, 36, 36));
        painter->setFont(font);
        painter->setPen(roles.onSurface);
        const QRect text(tile.left() + 8, top + 42, tile.width() - 16, textHeight);
        painter->drawText(text, Qt::AlignCenter, item.name.rowText(QFontMetrics(font), text.width()));
        painter->restore();
    }

private:
    QListView *grid_;
};

} // namespace

void FilesMediaModel::setItems(QList<DriveItem> items)
{
    // The list must change between the two reset calls: views drop their old indexes there, and
    // would otherwise keep rows that no longer exist.
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int FilesMediaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant FilesMediaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return items_.at(index.row()).name.oneLine();
    if (role == Qt::UserRole)
        return QStringLiteral("filesMedia_") + items_.at(index.row()).id;
    return {};
}

FilesMediaGrid::FilesMediaGrid(QWidget *parent) : QListView(parent), model_(new FilesMediaModel(this))
{
    setObjectName(QStringLiteral("filesMediaGrid"));
    setModel(model_);
    setItemDelegate(new MediaTileDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
}

void FilesMediaGrid::setItems(QList<DriveItem> items)
{
    model_->setItems(std::move(items));
}

QSize FilesMediaGrid::tileSize(int width)
{
    // Each column takes a tile and the gap after it.
    const int columns = std::max(1, int(std::ceil(double(width) / double(kMaxTileWidth + kGap))));
    // Rounding the column count up keeps tiles within the limit: 1000 px gives ceil(1000 / 236) =
    // 5 columns and tiles of (1000 - 80) / 5 = 184 px. The lower bound of 1 covers widths that the
    // gap alone uses up.
    const int tileWidth = std::max(1, (width - kGap * columns) / columns);
    return QSize(tileWidth, int(std::lround(tileWidth / 1.1)));
}

QString FilesMediaGrid::iconFor(const DriveItem &item)
{
    // An item without a type counts as an empty string and so gets the image glyph.
    return item.mimeType.value_or(QString()).startsWith(QLatin1String("video/"))
               ? QStringLiteral("play_circle_outline")
               : QStringLiteral("image");
}

void FilesMediaGrid::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    const QSize tile = tileSize(viewport()->width() - 1);
    const QSize cell(tile.width() + kGap, tile.height() + kGap);
    // A new layout can show or hide the scroll bar, which resizes the viewport again; an unchanged
    // cell ends that round here.
    if (gridSize() != cell) {
        setGridSize(cell);
        doItemsLayout();
    }
}
