// The organisation explorer's people as rows of a list model: one per correspondent, in
// the holder's order, each keyed "orgPerson_" followed by its address.
#pragma once

#include "features/organisation/domain/correspondent.h"

#include <QAbstractListModel>

class OrgPeopleModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AddressRole = Qt::UserRole + 1, KeyRole };
    using QAbstractListModel::QAbstractListModel;

    void setPeople(QList<Correspondent> people);
    const QList<Correspondent> &people() const { return people_; }
    int rowOf(const QString &address) const;
    static QString keyOf(const Correspondent &person)
    {
        return QStringLiteral("orgPerson_") + person.addressToWrite();
    }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Correspondent> people_;
};
