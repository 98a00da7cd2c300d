/*
 * Shows drive items in a table that paints its own heading, cells and buttons. Rows enter through
 * the model's setRows, which prepares the display texts and resets the model; the reset makes the
 * table refit its height and columns, and the delegate then paints from the prepared texts. The
 * restore button is no widget: the delegate computes its rectangle, and the table tests clicks
 * against that rectangle or takes a key press, then emits a signal with the item's id. The table
 * changes no row itself, so a restored item stays until new rows are set.
 */
#include "features/files/presentation/files_item_table.h"

#include "core/widgets/theme_roles.h"
#include "features/files/presentation/files_icons.h"
#include "features/files/presentation/files_table_text.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kIconSize = 16;
constexpr int kCellFont = 13;
constexpr int kPathFont = 11;

QFont cellFont(const QFont &base, int weight = QFont::Normal)
{
    return files_text::font(base, kCellFont, weight);
}

// The heading row: 13 px semi-bold texts in the main colour, a 1 px divider below.
class FilesHeader : public QHeaderView {
public:
    explicit FilesHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Padding above and below, one text line and the divider: with a 16 px line, 24 + 16 + 1 =
        // 41.
        setFixedHeight(FilesTableDelegate::kPadding * 2
                       + QFontMetrics(cellFont(font(), QFont::DemiBold)).height() + 1);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const ThemeRoles roles = ThemeRoles::of(palette());
        painter->save();
        painter->fillRect(rect, roles.surface);
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString()
                                     : QString();
        // The first heading starts at the very edge, in line with the row icons; the others are
        // inset by 8 px like their cells. The extra pixel at the bottom keeps the text off the
        // divider.
        const QRect textRect = rect.adjusted(logicalIndex == 0 ? 0 : 8, FilesTableDelegate::kPadding, -8,
                                             -FilesTableDelegate::kPadding - 1);
        files_text::drawLines(painter, textRect, text, cellFont(font(), QFont::DemiBold), roles.onSurface, 2);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), roles.outlineVariant);
        painter->restore();
    }
};

} // namespace

FilesTableModel::FilesTableModel(QStringList headings, bool restoreColumn, QObject *parent)
    : QAbstractTableModel(parent), headings_(std::move(headings)), restoreColumn_(restoreColumn)
{}

void FilesTableModel::setRows(QList<FilesTableRow> rows)
{
    // More characters than a cell shows at its widest.
    constexpr int kShownChars = 1000;
    // Filled before the reset begins, so views see the old rows or the new ones and no mixture. It
    // gets one entry per row in the same order, which lets shownName and shownPath use the row
    // number directly.
    QList<Shown> shown;
    shown.reserve(rows.size());
    for (FilesTableRow &row : rows) {
        shown.append({row.item.name.oneLine(kShownChars),
                      row.item.path ? row.item.path->oneLine(kShownChars) : QString()});
        // Unlike the name and path, these cells are overwritten in place, so rows() gives back
        // their shortened form.
        for (QString &cell : row.cells)
            cell = kit::OutsideText(cell).oneLine(kShownChars);
    }
    beginResetModel();
    rows_ = std::move(rows);
    shown_ = std::move(shown);
    endResetModel();
}

int FilesTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FilesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headings_.size());
}

QVariant FilesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const FilesTableRow &row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return shown_.at(index.row()).name;
        if (index.column() == restoreColumn())
            return FilesTableDelegate::restoreText();
        // Column 0 is the name, so column 1 reads cells[0]. A row with too few cells gives empty
        // text and not an out-of-range access.
        return row.cells.value(index.column() - 1);
    // The value is the row number, with which rows() yields the item.
    case ItemRole:
        return QVariant::fromValue(index.row());
    case KeyRole:
        // Only the restore column answers with the button's key; the other columns of a row share
        // one row key.
        if (index.column() == restoreColumn())
            return QStringLiteral("filesRestore_") + row.item.id;
        return QStringLiteral("filesRow_") + row.item.id;
    default:
        return {};
    }
}

QVariant FilesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size())
        return {};
    return headings_.at(section);
}

// Painting, clicks and restoreRect all rely on this geometry, so a size changed here moves the
// button for all of them. The text gets 12 px on each side and 6 px above and below: a text of 60
// by 16 makes a button of 84 by 28, starting 8 px into the cell.
QRect FilesTableDelegate::restoreButtonRect(const QRect &cell, const QFont &font)
{
    const QFontMetrics metrics(cellFont(font, QFont::DemiBold));
    const int width = metrics.horizontalAdvance(restoreText()) + 24;
    const int height = metrics.height() + 12;
    return QRect(cell.left() + 8, cell.center().y() - height / 2, width, height);
}

void FilesTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // The delegate needs the model's own accessors, so it paints nothing when the view sits on
    // another model, such as a proxy.
    const auto *model = qobject_cast<const FilesTableModel *>(index.model());
    if (!model)
        return;
    const ThemeRoles roles = ThemeRoles::of(option.palette);
    const FilesTableRow &row = model->rows().at(index.row());
    // Leaves the bottom pixel to the divider drawn at the end.
    const QRect cell = option.rect.adjusted(0, 0, 0, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.column() == 0) {
        const QRect iconRect(cell.left(), cell.center().y() - kIconSize / 2, kIconSize, kIconSize);
        kit::Icons::icon(files_icons::forItem(row.item), roles.primary, kIconSize).paint(painter, iconRect);
        const QRect text = cell.adjusted(kIconSize + 12, kPadding, -8, -kPadding);
        const QFont nameFont = cellFont(option.font);
        const QString &path = model->shownPath(index.row());
        const bool withPath = !path.trimmed().isEmpty();
        const QFont pathFont = files_text::font(option.font, kPathFont);
        const int nameHeight = QFontMetrics(nameFont).height();
        const int pathHeight = withPath ? QFontMetrics(pathFont).height() : 0;
        // Centres the name and path as one block. With 32 px of room, a 16 px name and a 13 px
        // path, the block starts (32 - 16 - 13) / 2 = 1 px down; without a path the name alone is
        // centred, 8 px down.
        int y = text.top() + (text.height() - nameHeight - pathHeight) / 2;
        painter->setFont(nameFont);
        painter->setPen(roles.onSurface);
        painter->drawText(QRect(text.left(), y, text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          kit::elidedRowText(QFontMetrics(nameFont), model->shownName(index.row()),
                                             text.width()));
        if (withPath) {
            y += nameHeight;
            painter->setFont(pathFont);
            painter->setPen(roles.onSurfaceVariant);
            painter->drawText(QRect(text.left(), y, text.width(), pathHeight),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              kit::elidedRowText(QFontMetrics(pathFont), path, text.width()));
        }
    } else if (index.column() == model->restoreColumn()) {
        const QRect button = restoreButtonRect(cell, option.font);
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
        if (focused || hovered) {
            QColor wash = roles.primary;
            // Focus gets the stronger wash and wins when the pointer is over the button too.
            wash.setAlpha(focused ? 40 : 24);
            painter->setPen(Qt::NoPen);
            painter->setBrush(wash);
            painter->drawRoundedRect(button, 4, 4);
        }
        painter->setFont(cellFont(option.font, QFont::DemiBold));
        painter->setPen(roles.primary);
        painter->drawText(button, Qt::AlignCenter, restoreText());
    } else {
        files_text::drawLines(painter, cell.adjusted(8, kPadding, -8, -kPadding), index.data().toString(),
                              cellFont(option.font), roles.onSurfaceVariant, 2);
    }
    // Uses the full option rectangle, not the shortened cell, so the line falls on the pixel left
    // free above and joins up across columns.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                      roles.outlineVariant);
    painter->restore();
}

QSize FilesTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(80, FilesTable::rowHeight());
}

FilesTable::FilesTable(FilesTableModel *model, bool fill, QWidget *parent)
    : QTableView(parent), model_(model), fill_(fill)
{
    // The table becomes the model's parent and deletes it with itself, so the caller must not
    // delete it or expect it to outlive the table.
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new FilesTableDelegate(this));
    // Installed before the header settings below, since they apply to whichever header is in place
    // at the time.
    setHorizontalHeader(new FilesHeader(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows must keep exactly this height, because fitHeight and sizeHint multiply it by the row
    // count instead of asking the rows.
    verticalHeader()->setDefaultSectionSize(rowHeight());
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, the view hears of pointer moves only while a button is held, and the hover
    // wash would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setWordWrap(true);
    viewport()->setAutoFillBackground(false);
    // Keys do nothing but press restore buttons and move between cells, so a table without them
    // stays out of the tab order.
    setFocusPolicy(model_->hasRestoreColumn() ? Qt::StrongFocus : Qt::NoFocus);
    if (!fill_) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Connected after setModel, so the view's own handling of the reset runs first and the new
    // sections exist when they are sized.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        fitHeight();
        spreadColumns();
    });
    fitHeight();
}

int FilesTable::rowHeight()
{
    QFont base;
    // Room for two text lines whatever the row holds: with 16 px lines, 24 + 32 + 1 = 57. It is
    // static, so it measures the application's default font and not that of one table.
    return FilesTableDelegate::kPadding * 2 + 2 * QFontMetrics(cellFont(base)).height() + 1;
}

QRect FilesTable::restoreRect(const QString &itemId) const
{
    const int column = model_->restoreColumn();
    if (column < 0)
        return {};
    // A linear search that stops at the first row with this id.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->rows().at(row).item.id == itemId)
            return FilesTableDelegate::restoreButtonRect(visualRect(model_->index(row, column)), font());
    return {};
}

QSize FilesTable::sizeHint() const
{
    if (fill_)
        return QTableView::sizeHint();
    // With a 41 px heading and three rows of 57 px the natural height is 41 + 171 = 212.
    return QSize(QTableView::sizeHint().width(),
                 horizontalHeader()->height() + model_->rowCount() * rowHeight());
}

QSize FilesTable::minimumSizeHint() const
{
    // A scrolling table may shrink to its heading and one row; the other kind must not go below
    // its full height, as it has no scroll bar.
    if (fill_)
        return QSize(0, horizontalHeader()->height() + rowHeight());
    return sizeHint();
}

void FilesTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    spreadColumns();
}

void FilesTable::mousePressEvent(QMouseEvent *event)
{
    // Kept for the release, which counts as a click only if it falls in the same cell.
    pressedAt_ = event->position().toPoint();
    QTableView::mousePressEvent(event);
}

void FilesTable::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // Sliding to another cell before letting go cancels the click. Two points outside the rows
    // also compare equal, as invalid indexes, and pressRestore turns those away.
    if (event->button() == Qt::LeftButton && indexAt(at) == indexAt(pressedAt_))
        pressRestore(indexAt(at), at, false);
}

void FilesTable::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        // Acts on the current row whichever column has the focus. Without a restore column the
        // index is built with column -1, so it is invalid and nothing is emitted.
        pressRestore(model_->index(currentIndex().row(), model_->restoreColumn()), {}, true);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FilesTable::spreadColumns()
{
    const int columns = model_->columnCount();
    if (columns == 0)
        return;
    // The first column weighs 4 and each other one 2, so three columns make 8.
    const int weights = 4 + 2 * (columns - 1);
    const int width = viewport()->width();
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        // The last column takes what integer division leaves over, so the widths add up to the
        // viewport: 503 px over three columns gives 251, 125 and 127.
        const int size = c == columns - 1 ? width - used : width * (c == 0 ? 4 : 2) / weights;
        setColumnWidth(c, size);
        used += size;
    }
}

void FilesTable::fitHeight()
{
    if (fill_)
        return;
    // Must run again whenever the row count changes, as the height is fixed and the vertical
    // scroll bar is off; the reset connection sees to that.
    setFixedHeight(horizontalHeader()->height() + model_->rowCount() * rowHeight());
    updateGeometry();
}

void FilesTable::pressRestore(const QModelIndex &index, const QPoint &at, bool byKey)
{
    if (!index.isValid() || index.column() != model_->restoreColumn())
        return;
    // A mouse click must land on the painted button, not just in its cell. A key press has no
    // position, so it skips this test.
    if (!byKey && !FilesTableDelegate::restoreButtonRect(visualRect(index), font()).contains(at))
        return;
    Q_EMIT restoreRequested(model_->rows().at(index.row()).item.id);
}
