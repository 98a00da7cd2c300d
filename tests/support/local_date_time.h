// A date and time on the test machine's clock (the tests run with TZ set), as the user sees it.
#pragma once

#include <QDateTime>

inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}
