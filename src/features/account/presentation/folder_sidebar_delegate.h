// Paints the rows of the folder pane and says which part of a row a point is on (the star
// and the menu button of a folder row, the add button of the folders header).
#pragma once

#include <QStyledItemDelegate>

class FolderSidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { none, row, star, menu, add };

    static constexpr int kTileHeight = 30;
    static constexpr int kHeaderHeight = 32;
    static constexpr int kDividerHeight = 9;
    static constexpr int kIconSize = 16;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the menu button may show on folder rows (a menu action is plugged in).
    void setMenuAvailable(bool available) { menuAvailable_ = available; }
    // Whether the folders header carries its add button.
    void setAddAvailable(bool available) { addAvailable_ = available; }
    // The folder row whose menu is open keeps its button shown.
    void setMenuOpenRow(int row) { menuOpenRow_ = row; }

    Part partAt(const QRect &rowRect, const QModelIndex &index, const QPoint &pos, bool hovered) const;
    // Whether the row's folder has at least one of the menu's actions.
    static bool hasMenuActions(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QRect starRect(const QRect &row) const;
    QRect menuRect(const QRect &row) const;
    QRect addRect(const QRect &row) const;
    bool showsMenu(const QModelIndex &index, bool hovered) const;

    bool menuAvailable_ = false;
    bool addAvailable_ = false;
    int menuOpenRow_ = -1;
};
