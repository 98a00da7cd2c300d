// Paints one calendar row of the side pane (its box, ticked in the primary colour when the
// calendar is shown, and its name on one line) and turns a click, Space or Enter on the row
// into a request to show or hide that calendar.
#pragma once

#include <QStyledItemDelegate>

class CalendarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIndent = 26;
    static constexpr int kBox = 16;
    static constexpr int kGap = 8;
    static constexpr int kTextPixels = 13;

    explicit CalendarRowDelegate(QObject *parent = nullptr);

    // Every row is as high: the box or a line of text, 4 px above and below.
    static int rowHeight(const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
