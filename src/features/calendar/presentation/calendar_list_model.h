// The side pane's calendars as rows: each calendar's name, whether it is shown, and its
// automation key ("calendarPick-<id>"). Ticking a row asks for the change; the row follows
// once the holder's state says so.
#pragma once

#include "features/calendar/domain/calendar_models.h"

#include <QAbstractListModel>
#include <QSet>

class CalendarListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, IdRole };

    explicit CalendarListModel(QObject *parent = nullptr);

    void setCalendars(const QList<CalendarRef> &calendars, const QStringList &visibleIds);
    // The row of an automation key, invalid when none.
    QModelIndex indexOfKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void toggleRequested(const QString &calendarId);

private:
    QList<CalendarRef> calendars_;
    QStringList names_;
    QSet<QString> visible_;
};
