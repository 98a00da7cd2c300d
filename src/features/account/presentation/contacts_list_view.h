// The contact list: a model over the holder's cards and a delegate that paints each row
// (avatar, label, subtitle) with its three actions (write, search, delete) on the right.
#pragma once

#include "features/account/domain/contact.h"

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
    QList<Contact> contacts_;
};

enum class ContactRowAction { write, search, remove };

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

Q_SIGNALS:
    void rowClicked(const QString &id);
    void actionClicked(const QString &id, ContactRowAction action);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ContactsListModel *model_;
    std::optional<QString> selectedId_;
    bool compact_ = false;
    friend class ContactsRowDelegate;
};
