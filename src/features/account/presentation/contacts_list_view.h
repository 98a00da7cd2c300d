// The contact list: a model over the holder's cards and a delegate that paints each row
// (avatar, label, subtitle) with its three actions (write, search, delete) on the right; the
// row under the pointer, or the current row from the keyboard, gets them as real buttons.
#pragma once

#include "features/account/domain/contact.h"
#include "features/account/presentation/contact_row_actions.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class ContactsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SubtitleRole };
    using QAbstractListModel::QAbstractListModel;

    void setContacts(QList<Contact> contacts);
    const QList<Contact> &contacts() const { return contacts_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // A card's texts as its row shows them: one line each, without bidi controls.
    struct Shown {
        QString label;
        QString subtitle;
    };

    QList<Contact> contacts_;
    QList<Shown> shown_; // card for card
};

class ContactsListView : public QListView {
    Q_OBJECT
public:
    explicit ContactsListView(QWidget *parent = nullptr);

    ContactsListModel *contactsModel() const { return model_; }
    void setSelectedId(const std::optional<QString> &id);
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    // Where a row's action is drawn, in viewport coordinates (for tests and journeys).
    QRect actionRect(int row, ContactRowAction action) const;
    QRect rowRect(int row) const { return visualRect(model_->index(row)); }
    int rowOf(const QString &id) const;
    // Gives the list the keyboard on `row`, or on the last row when fewer are left.
    void focusRow(int row);
    ContactRowActions *rowActions() const { return actions_; }
    // The row whose buttons are shown, -1 for none.
    int actionsRow() const;

Q_SIGNALS:
    void rowClicked(const QString &id);
    void actionClicked(const QString &id, ContactRowAction action);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Puts the buttons on `row` (-1: hides them).
    void placeActions(int row);
    // The row the buttons belong on now: the hovered one, else the current one while the
    // keyboard is in the list.
    void followPointerOrFocus();

    ContactsListModel *model_;
    ContactRowActions *actions_;
    int actionsRow_ = -1;
    std::optional<QString> selectedId_;
    bool compact_ = false;
    friend class ContactsRowDelegate;
};
