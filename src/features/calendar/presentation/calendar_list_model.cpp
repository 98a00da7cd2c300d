/*
 * Keeps the calendars as list rows with a tick each, without ever changing a tick on its own.
 * setCalendars() takes in the holder's state, data() serves it to the view, and setData() only
 * emits toggleRequested(); the tick moves when the holder answers with another setCalendars(). The
 * one-line names are worked out at each reset and share their row numbers with calendars_.
 */
#include "features/calendar/presentation/calendar_list_model.h"

#include "kit/safe_html/outside_text.h"

CalendarListModel::CalendarListModel(QObject *parent) : QAbstractListModel(parent) {}

// Compares ids and names row by row, order included. A difference resets the model, which makes
// the view drop its current row; a change of ticks alone goes out as dataChanged for the check
// state, and an identical state sends nothing.
void CalendarListModel::setCalendars(const QList<CalendarRef> &calendars, const QStringList &visibleIds)
{
    const QSet<QString> visible(visibleIds.cbegin(), visibleIds.cend());
    bool sameRows = calendars.size() == calendars_.size();
    for (qsizetype i = 0; sameRows && i < calendars.size(); ++i)
        sameRows = calendars.at(i).id == calendars_.at(i).id && calendars.at(i).name == calendars_.at(i).name;
    if (!sameRows) {
        beginResetModel();
        calendars_ = calendars;
        names_.clear();
        names_.reserve(calendars.size());
        for (const CalendarRef &calendar : calendars)
            names_.append(calendar.name.oneLine());
        visible_ = visible;
        endResetModel();
        return;
    }
    if (visible == visible_)
        return;
    visible_ = visible;
    if (!calendars_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(calendars_.size()) - 1), {Qt::CheckStateRole});
}

QModelIndex CalendarListModel::indexOfKey(const QString &key) const
{
    static const QString prefix = QStringLiteral("calendarPick-");
    if (!key.startsWith(prefix))
        return {};
    // For "calendarPick-42" the 13 characters of the prefix are skipped and "42" is looked up; an
    // unknown id gives an invalid index.
    const QStringView id = QStringView(key).mid(prefix.size());
    for (qsizetype i = 0; i < calendars_.size(); ++i) {
        if (calendars_.at(i).id == id)
            return index(int(i));
    }
    return {};
}

int CalendarListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(calendars_.size());
}

QVariant CalendarListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= calendars_.size())
        return {};
    const CalendarRef &calendar = calendars_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return names_.at(index.row());
    case Qt::ToolTipRole:
        // Plain text for the application's tooltip filter; whole, where the row elides it.
        return calendar.name.lines(2000);
    case Qt::CheckStateRole:
        return visible_.contains(calendar.id) ? Qt::Checked : Qt::Unchecked;
    case KeyRole:
        return QStringLiteral("calendarPick-") + calendar.id;
    case IdRole:
        return calendar.id;
    default:
        return {};
    }
}

bool CalendarListModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= calendars_.size())
        return false;
    // The value passed in is ignored, so callers may send Qt::Checked for a ticked row too. The
    // true returned means the request went out, not that the tick has changed.
    Q_EMIT toggleRequested(calendars_.at(index.row()).id);
    return true;
}

Qt::ItemFlags CalendarListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}
