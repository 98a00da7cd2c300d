/*
 * Serves correspondents as the rows of a flat list, replaced as a whole and found again by
 * address.
 */
#include "features/organisation/presentation/org_people_model.h"

void OrgPeopleModel::setPeople(QList<Correspondent> people)
{
    // The swap must lie between the two reset calls: views then drop their old indexes and read
    // every row anew.
    beginResetModel();
    people_ = std::move(people);
    endResetModel();
}

int OrgPeopleModel::rowOf(const QString &address) const
{
    // When two people share an address, the first row wins.
    for (qsizetype i = 0; i < people_.size(); ++i)
        if (people_.at(i).addressToWrite() == address)
            return int(i);
    return -1;
}

int OrgPeopleModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(people_.size());
}

QVariant OrgPeopleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= people_.size())
        return {};
    const Correspondent &person = people_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Names are chosen by other people: shown as written, never reordered, on one line.
        return person.label().oneLine();
    case Qt::ToolTipRole:
        return person.label().lines(2000);
    case AddressRole:
        return person.addressToWrite();
    case KeyRole:
        return keyOf(person);
    default:
        return {};
    }
}
