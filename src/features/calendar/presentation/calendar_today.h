// The current local date for the calendar's views, read again at each local midnight, so a
// view left open overnight marks the new day.
#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

class CalendarToday : public QObject {
    Q_OBJECT
public:
    explicit CalendarToday(QObject *parent = nullptr);

    QDate date() const { return date_; }

Q_SIGNALS:
    void changed(const QDate &today);

private:
    void check();
    void arm();

    QDate date_;
    QTimer timer_;
};
