// The rows of the folder pane as a list model: section headers, favourites, the folder tree
// with its placeholder rows, and the links, each row carrying what its delegate paints.
#pragma once

#include "features/account/domain/folder.h"
#include "features/account/presentation/folder_tree.h"
#include "l10n/app_l10n.h"

#include <QAbstractListModel>

#include <optional>

class FolderSidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // FolderPaneRow::Kind
        KeyRole,                     // the row's automation key
        DepthRole,
        FolderIdRole,
        IconRole,      // glyph name of the icon font
        CountTextRole, // "", "7", "99+", "[7]"
        CountIsTotalRole,
        SelectedRole,
        BoldRole,
        DimmedRole,     // placeholder rows that would create a folder
        ExpandedRole,   // section headers
        DropTargetRole, // a message drag hovers this row and may be dropped
        FavoriteRole,   // tree rows
    };

    explicit FolderSidebarModel(QObject *parent = nullptr);

    // Rebuilt on every folder-list state, token change, section flip or language change.
    void setFolders(QList<Folder> folders, std::optional<QString> headerTitle);
    void setSelectedToken(const std::optional<QString> &token);
    void setTexts(const AppL10n &texts);
    const AppL10n &texts() const { return texts_; }
    // Messages wait in the local outbox of the shown account.
    void setOutboxWaiting(bool waiting);
    bool outboxWaiting() const { return outboxWaiting_; }
    void toggleFavoritesExpanded();
    void toggleFoldersExpanded();
    bool favoritesExpanded() const { return favoritesExpanded_; }
    bool foldersExpanded() const { return foldersExpanded_; }
    void setDropTarget(int row);

    const FolderPaneRow &paneRow(int row) const { return rows_.at(row); }
    // The row index of the key, -1 when absent (tests and automation).
    int rowOfKey(const QString &key) const;
    // A row that opens a folder or receives drops: favourite and tree rows.
    bool isFolderRow(int row) const;
    // The shown label of a folder row (depth counted) or of any other row.
    QString label(int row) const;
    bool isSelected(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "7", "99+" from 100; a total count between square brackets.
    static QString countText(int count, bool total);

private:
    void rebuild();
    void takeLabels();
    QString labelOf(int row) const;
    QString key(int row) const;

    QList<Folder> folders_;
    std::optional<QString> headerTitle_;
    QStringList labels_;                   // row for row, as shown
    std::optional<QString> selectedToken_; // upper-cased
    AppL10n texts_ = AppL10nEn();
    bool favoritesExpanded_ = true;
    bool foldersExpanded_ = true;
    bool outboxWaiting_ = false;
    int dropTarget_ = -1;
    QList<FolderPaneRow> rows_;
};
