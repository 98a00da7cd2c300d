/*
 * Flattens the folders and their surrounding headers, links and placeholders into rows and answers
 * the roles the delegate paints from. Folders, the two expanded flags and the outbox flag decide
 * which rows exist, so changing one goes through rebuild() and a model reset. Selection, texts and
 * drop target only change how rows look and are announced with dataChanged. Labels are computed
 * ahead into labels_, which has to stay aligned with rows_ index by index.
 */
#include "features/account/presentation/folder_sidebar_model.h"

#include "core/widgets/row_list_model.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/folder_label.h"

namespace {

// For these types the pane shows how many messages the folder holds instead of how many are
// unread. The type is compared without regard to case.
bool countsTotal(const Folder &folder)
{
    const QString type = folder.type.toUpper();
    return type == QLatin1String("DRAFTS") || type == QLatin1String("SPAM") || type == QLatin1String("JUNK");
}

// The index is the one data() uses in folderPlaceholders() for the icon, so the order of names
// here has to match that list.
QString placeholderLabel(const AppL10n &texts, int index)
{
    switch (index) {
    case 0:
        return texts.folderPlaceholderNotes();
    case 1:
        return texts.folderPlaceholderOutboxName();
    case 2:
        return texts.folderPlaceholderRss();
    case 3:
        return texts.folderPlaceholderConversations();
    default:
        return texts.folderPlaceholderSearchFolders();
    }
}

// The one placeholder that behaves like a real destination: it can be selected, isn't dimmed and
// has its own tooltip.
constexpr int kRoutedPlaceholder = kOutboxPlaceholder;

} // namespace

FolderSidebarModel::FolderSidebarModel(QObject *parent) : QAbstractListModel(parent) {}

void FolderSidebarModel::setFolders(QList<Folder> folders, std::optional<QString> headerTitle)
{
    folders_ = std::move(folders);
    headerTitle_ = std::move(headerTitle);
    rebuild();
}

// The token is upper-cased once here so isSelected() can compare without regard to case: "inbox"
// is kept as "INBOX". All rows are announced because the old and new selection can be anywhere and
// several rows may match one token.
void FolderSidebarModel::setSelectedToken(const std::optional<QString> &token)
{
    std::optional<QString> upper = token ? std::optional<QString>(token->toUpper()) : std::nullopt;
    if (upper == selectedToken_)
        return;
    selectedToken_ = upper;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

void FolderSidebarModel::setTexts(const AppL10n &texts)
{
    texts_ = texts;
    // Labels must be renewed before the signal, since views answer it by reading DisplayRole
    // again.
    takeLabels();
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

void FolderSidebarModel::setOutboxWaiting(bool waiting)
{
    if (waiting == outboxWaiting_)
        return;
    outboxWaiting_ = waiting;
    rebuild();
}

void FolderSidebarModel::toggleFavoritesExpanded()
{
    favoritesExpanded_ = !favoritesExpanded_;
    rebuild();
}

void FolderSidebarModel::toggleFoldersExpanded()
{
    foldersExpanded_ = !foldersExpanded_;
    rebuild();
}

// Announces just the row that loses the mark and the one that gains it: from 3 to 5 both are
// repainted, from -1 to 5 only row 5. Whether the row may take a drop is for the caller to decide.
void FolderSidebarModel::setDropTarget(int row)
{
    if (row == dropTarget_)
        return;
    const int previous = dropTarget_;
    dropTarget_ = row;
    for (int r : {previous, row})
        if (r >= 0 && r < rows_.size())
            Q_EMIT dataChanged(index(r), index(r), {DropTargetRole});
}

// The drop target is a row number and means nothing once the rows are replaced, so it is cleared.
// The selection is a token and survives. Labels are taken before endResetModel(), because views
// may read them as soon as the reset ends.
void FolderSidebarModel::rebuild()
{
    beginResetModel();
    rows_ = folderPaneRows(folders_, favoritesExpanded_, foldersExpanded_, outboxWaiting_);
    takeLabels();
    dropTarget_ = -1;
    endResetModel();
}

void FolderSidebarModel::takeLabels()
{
    labels_.clear();
    labels_.reserve(rows_.size());
    for (int row = 0; row < rows_.size(); ++row)
        labels_ << labelOf(row);
}

int FolderSidebarModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

// Callers rely on this check before they touch the folder of a row; any out-of-range number, -1
// included, gives false.
bool FolderSidebarModel::isFolderRow(int row) const
{
    if (row < 0 || row >= rows_.size())
        return false;
    const auto kind = rows_.at(row).kind;
    return kind == FolderPaneRow::FavoriteTile || kind == FolderPaneRow::FolderTile;
}

// Computed from the token on each call, so no selected row number has to be kept up to date across
// rebuilds.
bool FolderSidebarModel::isSelected(int row) const
{
    if (!selectedToken_ || row < 0 || row >= rows_.size())
        return false;
    const FolderPaneRow &r = rows_.at(row);
    switch (r.kind) {
    case FolderPaneRow::FavoriteTile:
    case FolderPaneRow::FolderTile:
        return folderRouteToken(*r.folder).toUpper() == *selectedToken_;
    case FolderPaneRow::PlaceholderTile:
        return r.placeholder == kRoutedPlaceholder && *selectedToken_ == QLatin1String("OUTBOX");
    case FolderPaneRow::SnoozedLink:
        return *selectedToken_ == QLatin1String("SNOOZED");
    default:
        return false;
    }
}

QString FolderSidebarModel::label(int row) const
{
    // value() gives an empty string for a row out of range, where at() would assert.
    return labels_.value(row);
}

// Folder names and the account's address come from the server: kept as rows show outside text.
QString FolderSidebarModel::labelOf(int row) const
{
    const FolderPaneRow &r = rows_.at(row);
    switch (r.kind) {
    case FolderPaneRow::FavoritesHeader:
        return texts_.folderFavorites();
    case FolderPaneRow::FoldersHeader:
        return headerTitle_ ? RowListModel::cleaned(*headerTitle_) : texts_.folderSectionTitle();
    case FolderPaneRow::FavoriteTile:
    case FolderPaneRow::FolderTile:
        return folderLabel(texts_, *r.folder, r.depth);
    case FolderPaneRow::PlaceholderTile:
        return placeholderLabel(texts_, r.placeholder);
    case FolderPaneRow::SnoozedLink:
        return texts_.folderSnoozed();
    case FolderPaneRow::NewGroupLink:
        return texts_.folderGroups();
    case FolderPaneRow::AddAccountLink:
        return texts_.accountAddTitle();
    case FolderPaneRow::SectionDivider:
        break;
    }
    return {};
}

// The prefixes keep a favourite row and a tree row of the same folder apart: id "a1" gives
// "favoriteFolder-a1" and "folderDropTarget-a1". The row must be in range.
QString FolderSidebarModel::key(int row) const
{
    const FolderPaneRow &r = rows_.at(row);
    switch (r.kind) {
    case FolderPaneRow::FavoritesHeader:
        return QStringLiteral("favoritesHeader");
    case FolderPaneRow::FoldersHeader:
        return QStringLiteral("foldersHeader");
    case FolderPaneRow::SectionDivider:
        return QStringLiteral("sectionDivider");
    case FolderPaneRow::FavoriteTile:
        return QStringLiteral("favoriteFolder-") + r.folder->id;
    case FolderPaneRow::FolderTile:
        return QStringLiteral("folderDropTarget-") + r.folder->id;
    case FolderPaneRow::PlaceholderTile:
        return QStringLiteral("placeholderFolder-%1").arg(r.placeholder);
    case FolderPaneRow::SnoozedLink:
        return QStringLiteral("snoozedFolderTile");
    case FolderPaneRow::NewGroupLink:
        return QStringLiteral("newGroupLink");
    case FolderPaneRow::AddAccountLink:
        return QStringLiteral("sidebarAddAccountLink");
    }
    return {};
}

// Builds the keys one by one and stops at the first match.
int FolderSidebarModel::rowOfKey(const QString &k) const
{
    for (int row = 0; row < rows_.size(); ++row)
        if (key(row) == k)
            return row;
    return -1;
}

// 0 and below give an empty text, which the delegate takes as no count. 99 stays "99", 100 becomes
// "99+", and a total of 7 becomes "[7]".
QString FolderSidebarModel::countText(int count, bool total)
{
    if (count <= 0)
        return {};
    const QString number = count >= 100 ? QStringLiteral("99+") : QString::number(count);
    return total ? QLatin1Char('[') + number + QLatin1Char(']') : number;
}

QVariant FolderSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const int row = index.row();
    const FolderPaneRow &r = rows_.at(row);
    // Guards each use of r.folder below, as the other kinds of row are never asked for a folder.
    const bool folderRow = isFolderRow(row);
    switch (role) {
    case Qt::DisplayRole:
        return label(row);
    case Qt::ToolTipRole:
        if (r.kind == FolderPaneRow::PlaceholderTile)
            return r.placeholder == kRoutedPlaceholder ? texts_.folderPlaceholderOutbox()
                                                       : texts_.folderCreateNamed(label(row));
        return {};
    case KindRole:
        return int(r.kind);
    case KeyRole:
        return key(row);
    case DepthRole:
        return r.depth;
    case FolderIdRole:
        return folderRow ? r.folder->id : QString();
    case IconRole:
        if (folderRow)
            return iconeDeDossier(r.folder->type);
        if (r.kind == FolderPaneRow::PlaceholderTile)
            return QString::fromLatin1(folderPlaceholders().at(r.placeholder).icon);
        if (r.kind == FolderPaneRow::SnoozedLink)
            return QStringLiteral("snooze");
        if (r.kind == FolderPaneRow::NewGroupLink)
            return QStringLiteral("group_add");
        if (r.kind == FolderPaneRow::AddAccountLink)
            return QStringLiteral("person_add");
        return {};
    case CountTextRole:
        if (!folderRow)
            return QString();
        return countText(countsTotal(*r.folder) ? r.folder->totalCount : r.folder->unreadCount,
                         countsTotal(*r.folder));
    case CountIsTotalRole:
        return folderRow && countsTotal(*r.folder);
    case SelectedRole:
        return isSelected(row);
    case BoldRole:
        // Bold follows unread messages even where the count shown is the total: a drafts folder
        // with 3 messages and none unread shows "[3]" in normal weight.
        return isSelected(row) || (folderRow && r.folder->unreadCount > 0);
    case DimmedRole:
        return r.kind == FolderPaneRow::PlaceholderTile && r.placeholder != kRoutedPlaceholder;
    case ExpandedRole:
        if (r.kind == FolderPaneRow::FavoritesHeader)
            return favoritesExpanded_;
        if (r.kind == FolderPaneRow::FoldersHeader)
            return foldersExpanded_;
        return {};
    case DropTargetRole:
        return row == dropTarget_;
    case FavoriteRole:
        return folderRow && r.folder->isFavorite;
    default:
        return {};
    }
}
