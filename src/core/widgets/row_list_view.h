// A list of keyed rows that builds nothing per row: a view over RowListModel whose delegate
// paints each row in sight (icon, title and second line on one line each, elided, a trailing
// word, then the row's actions on the right) and hit-tests the actions under the pointer.
// The keyboard reaches everything a mouse does: Up and Down move between rows, Left and Right
// between the current row's actions, Enter or Space presses the action (or activates the row).
// Assistive technology sees the rows and their actions as items of their own
// (row_list_accessible.h) and follows the keyboard through them.
// Embedded in a scrolling panel it is as tall as its rows and leaves the scrolling to the
// panel; otherwise it scrolls by itself.
#pragma once

#include "core/widgets/row_list_model.h"

#include <QFont>
#include <QListView>
#include <QMargins>

struct RowListStyle {
    int iconPixels = 16;
    int titlePixels = 13;
    QFont::Weight titleWeight = QFont::Normal;
    int subtitlePixels = 12;
    int trailingPixels = 12;
    // Room for a second line in every row (uniform heights), whether a row has one or not.
    bool twoLines = false;
    QMargins padding{0, 4, 0, 4};
    int gap = 8;
    int lineGap = 2;
    int actionIcon = 16;
    int actionButton = 28;
    int actionGap = 4;
    // A 1 px line between rows.
    bool dividers = false;
};

class RowListView : public QListView {
    Q_OBJECT
public:
    enum class Scrolling { itself, byPanel };

    RowListView(RowListStyle style, Scrolling scrolling, QWidget *parent = nullptr);

    RowListModel *rowModel() const { return model_; }
    const RowListStyle &rowStyle() const { return style_; }
    void setRows(QList<RowEntry> rows);

    int rowHeight() const;
    // Where the row of `key` (or its action `actionKey`) is, in this widget's coordinates;
    // empty when there is none.
    QRect rowRect(const QString &key) const;
    QRect actionRect(const QString &key, const QString &actionKey) const;
    // The places of one row's parts inside `row` (viewport coordinates).
    struct Geometry {
        QRect icon;
        QRect title;
        QRect subtitle;
        QRect trailing;
        QList<QRect> actions;
    };
    Geometry geometryOf(const QRect &row, const RowEntry &entry) const;
    QFont titleFont() const;
    QFont titleFontOf(const RowEntry &entry) const;
    QFont subtitleFont() const;
    QFont trailingFont() const;
    QFont actionFont() const;

    // The action under the pointer and the one the keyboard is on (-1: none, or the row).
    bool isHovered(int row) const { return row == hoverRow_; }
    int hoveredAction(int row) const { return row == hoverRow_ ? hoverAction_ : -1; }
    int keyboardAction(int row) const { return row == currentIndex().row() ? keyAction_ : -1; }
    // What a click on the action (-1: on the row) does; a disabled row does nothing.
    void press(int row, int action);
    // Puts the keyboard on the row and its action (-1: the row itself), as the arrows would.
    void setKeyboardAt(int row, int action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated(const QString &key);
    void actionTriggered(const QString &key, const QString &actionKey);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // The row and action at a viewport point (action -1: the row itself).
    std::pair<int, int> hitAt(const QPoint &point) const;
    // Tells assistive technology where the keyboard is: the row, or the action it is on.
    void announceKeyboard();
    // The switches of the row the keyboard is on that `before` showed the other way.
    void announceSwitchesChanged(const RowEntry &before);
    void setHover(int row, int action);
    void fitHeight();

    RowListStyle style_;
    Scrolling scrolling_;
    RowListModel *model_;
    int hoverRow_ = -1;
    int hoverAction_ = -1;
    int keyAction_ = -1;
    bool rereading_ = false; // setRows() putting the keyboard back where it was
    std::pair<int, int> pressed_{-1, -1};
};
