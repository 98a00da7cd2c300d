#include "core/widgets/row_list_model.h"

#include "kit/safe_html/untrusted_text.h"

#include <algorithm>

namespace {

bool breaksLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t');
}

} // namespace

QString RowListModel::cleaned(const QString &text)
{
    const QString kept = kit::withoutBidiControlsCapped(text, kMaxChars);
    // Most texts hold no break: they are returned as they are, not copied.
    if (std::none_of(kept.cbegin(), kept.cend(), breaksLine))
        return kept;
    QString line;
    line.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // A CR LF is one break, shown as one space.
        if (kept.at(i) == QLatin1Char('\r') && i + 1 < kept.size() && kept.at(i + 1) == QLatin1Char('\n'))
            continue;
        line += breaksLine(kept.at(i)) ? QLatin1Char(' ') : kept.at(i);
    }
    return line;
}

void RowListModel::setRows(QList<RowEntry> rows)
{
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
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).key == key)
            return i;
    return -1;
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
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
    return rows_.at(index.row()).enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemFlags();
}
