/*
 * Stores a list's rows and answers Qt's questions about them. setRows cleans a whole batch first
 * and swaps it in under a model reset; rowOf then turns a key into its present place, while data
 * and flags read the stored entry.
 */
#include "core/widgets/row_list_model.h"

#include "kit/safe_html/untrusted_text.h"

QString RowListModel::cleaned(const QString &text)
{
    return kit::OutsideText(text).oneLine(kMaxChars);
}

void RowListModel::setRows(QList<RowEntry> rows)
{
    // Keys stay as given, since rowOf compares them exactly.
    for (RowEntry &row : rows) {
        row.title = cleaned(row.title);
        row.avatar = cleaned(row.avatar);
        row.subtitle = cleaned(row.subtitle);
        row.trailing = cleaned(row.trailing);
        for (RowAction &action : row.actions)
            action.text = cleaned(action.text);
    }
    beginResetModel();
    rows_ = std::move(rows);
    ++generation_;
    endResetModel();
}

int RowListModel::rowOf(const QString &key) const
{
    // The first of duplicate keys wins.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).key == key)
            return i;
    return -1;
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const RowEntry &row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.subtitle.isEmpty() ? row.title : row.title + QStringLiteral(", ") + row.subtitle;
    case KeyRole:
        return row.key;
    default:
        return {};
    }
}

Qt::ItemFlags RowListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // A disabled row gets no flags, so a click does not make it current.
    return rows_.at(index.row()).enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemFlags();
}
