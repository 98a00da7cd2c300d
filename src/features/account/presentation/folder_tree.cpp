/*
 * Turns the flat list of folders into the rows of the folder pane. folderPaneRows drives it: it
 * lists the favourites by outlookRank, then walks the tree rows that treeOrder returns and slips
 * placeholder rows in after their anchor folders, then closes with the link rows. treeOrder groups
 * folders by parent, sorts each group and flattens the result depth-first. The functions keep
 * nothing between calls except two constant tables, so the same input gives the same rows.
 */
#include "features/account/presentation/folder_tree.h"

#include <QHash>
#include <QSet>

#include <algorithm>

// Gives the sort key of a folder. A type outside the table ranks at position + 100, so a folder at
// position 3 gets 103 and lands after ARCHIVE at 5; that holds for positions from -94 up.
int outlookRank(const Folder &folder)
{
    static const QHash<QString, int> ranks{{QStringLiteral("INBOX"), 0},  {QStringLiteral("DRAFTS"), 1},
                                           {QStringLiteral("SENT"), 2},   {QStringLiteral("TRASH"), 3},
                                           {QStringLiteral("SPAM"), 4},   {QStringLiteral("JUNK"), 4},
                                           {QStringLiteral("ARCHIVE"), 5}};
    return ranks.value(folder.type.toUpper(), folder.position + 100);
}

namespace {

constexpr int kMaxDepth = 8;

void sortGroup(QList<const Folder *> &group)
{
    // SPAM and JUNK share rank 4, so between them the position decides. Full ties keep the input
    // order, hence the stable sort.
    std::stable_sort(group.begin(), group.end(), [](const Folder *a, const Folder *b) {
        const int ra = outlookRank(*a);
        const int rb = outlookRank(*b);
        return ra != rb ? ra < rb : a->position < b->position;
    });
}

} // namespace

QList<FolderTreeRow> treeOrder(const QList<Folder> &folders)
{
    // All ids are gathered before grouping, because a child may stand before its parent in the
    // list.
    QSet<QString> ids;
    for (const Folder &f : folders)
        ids.insert(f.id);
    // The groups point into `folders`, which must stay unchanged until the rows are copied out.
    QList<const Folder *> roots;
    QHash<QString, QList<const Folder *>> children;
    for (const Folder &f : folders) {
        if (f.parentId && ids.contains(*f.parentId))
            children[*f.parentId].append(&f);
        else
            roots.append(&f);
    }
    sortGroup(roots);
    for (auto &group : children)
        sortGroup(group);

    QList<FolderTreeRow> rows;
    QSet<const Folder *> listed;
    // An explicit stack keeps a deep chain from deepening the call stack.
    struct Frame {
        QList<const Folder *> group;
        int next;
        int depth;
    };
    QList<Frame> stack{{roots, 0, 0}};
    while (!stack.isEmpty()) {
        Frame &top = stack.last();
        if (top.next >= top.group.size()) {
            stack.removeLast();
            continue;
        }
        const Folder *f = top.group[top.next++];
        // Copied out of the frame: the append below may move the stack's storage, after which
        // `top` must not be used.
        const int depth = top.depth;
        rows.append({depth, *f});
        listed.insert(f);
        // A chain of ten folders gets depths 0 to 8 for the first nine; the tenth is not descended
        // to and comes from the last loop at depth 0.
        if (depth < kMaxDepth && children.contains(f->id))
            stack.append({children.value(f->id), 0, depth + 1});
    }
    for (const Folder &f : folders)
        if (!listed.contains(&f))
            rows.append({0, f});
    return rows;
}

// Order matters: kOutboxPlaceholder is 1 and must keep pointing at the entry with the "outbox"
// route.
const QList<FolderPlaceholder> &folderPlaceholders()
{
    static const QList<FolderPlaceholder> table{
        {"Notes", "SPAM", nullptr, "sticky_note_2"},
        {"Boîte d'envoi", "ARCHIVE", "outbox", "outbox"},
        {"Flux RSS", "ARCHIVE", nullptr, "rss_feed"},
        {"Historique des conversations", "ARCHIVE", nullptr, "folder_special"},
        {"Dossiers de recherche", "ARCHIVE", nullptr, "folder_special"},
    };
    return table;
}

namespace {

FolderPaneRow paneRow(FolderPaneRow::Kind kind, int depth = 0, std::optional<Folder> folder = std::nullopt,
                      int placeholder = -1)
{
    FolderPaneRow row{kind, depth, std::move(folder), placeholder};
    return row;
}

} // namespace

QList<FolderPaneRow> folderPaneRows(const QList<Folder> &folders, bool favoritesExpanded,
                                    bool foldersExpanded, bool outboxWaiting)
{
    QList<FolderPaneRow> rows;
    if (folders.isEmpty())
        return rows;
    QList<const Folder *> favorites;
    for (const Folder &f : folders)
        if (f.isFavorite)
            favorites.append(&f);
    std::stable_sort(favorites.begin(), favorites.end(),
                     [](const Folder *a, const Folder *b) { return outlookRank(*a) < outlookRank(*b); });
    // The placeholders a folder of the same name, case aside, stands in for.
    const QList<FolderPlaceholder> &table = folderPlaceholders();
    QStringList fixedNames;
    for (const FolderPlaceholder &placeholder : table)
        fixedNames << QString::fromUtf8(placeholder.fixedName);
    // Holds table indexes, not names. A folder at any depth counts, so a nested "flux rss" also
    // suppresses entry 2.
    QSet<int> named;
    for (const Folder &f : folders)
        for (int i = 0; i < fixedNames.size(); ++i)
            if (f.isNamed(fixedNames.at(i), Qt::CaseInsensitive))
                named.insert(i);

    rows.append(paneRow(FolderPaneRow::FavoritesHeader));
    if (favoritesExpanded)
        for (const Folder *f : favorites)
            rows.append(paneRow(FolderPaneRow::FavoriteTile, 0, *f));
    rows.append(paneRow(FolderPaneRow::SectionDivider));
    rows.append(paneRow(FolderPaneRow::FoldersHeader));
    if (foldersExpanded) {
        for (const FolderTreeRow &row : treeOrder(folders)) {
            rows.append(paneRow(FolderPaneRow::FolderTile, row.depth, row.folder));
            // Only rows at depth 0 anchor placeholders, which go directly after the anchor's own
            // row.
            if (row.depth != 0)
                continue;
            for (int i = 0; i < table.size(); ++i)
                if (row.folder.type.toUpper() == QLatin1String(table[i].anchorType) && !named.contains(i))
                    rows.append(paneRow(FolderPaneRow::PlaceholderTile, 0, std::nullopt, i));
        }
    }
    // The outbox row can be absent because the tree is collapsed, no ARCHIVE row stands at depth
    // 0, or a folder bears its name. Checking the finished rows covers all three and avoids a
    // second one.
    const bool outboxShown = std::any_of(rows.cbegin(), rows.cend(), [](const FolderPaneRow &r) {
        return r.kind == FolderPaneRow::PlaceholderTile && r.placeholder == kOutboxPlaceholder;
    });
    if (outboxWaiting && !outboxShown)
        rows.append(paneRow(FolderPaneRow::PlaceholderTile, 0, std::nullopt, kOutboxPlaceholder));
    rows.append(paneRow(FolderPaneRow::SnoozedLink));
    rows.append(paneRow(FolderPaneRow::NewGroupLink));
    rows.append(paneRow(FolderPaneRow::AddAccountLink));
    return rows;
}
